#pragma once

// An SVG drawing made fit to put on a website as its icon: the document as
// read, written out again without anything that could reach outside it.

#include <string>

#include "base/byte_buffer.h"
#include "base/status.h"

namespace yz::convert {

// The document (compressed with gzip or not, in UTF-8 or UTF-16)
// re-serialised as UTF-8 without scripts, event attributes
// (onload=...), elements of other vocabularies (XHTML inside
// <foreignObject>, XInclude), processing instructions (style sheets linked
// from the prologue), its DTD and entities (their text is kept where used),
// style-sheet imports, and every reference that is not to a part of the
// document itself or a picture carried inside it as a data: URL (PNG, JPEG,
// GIF or WebP). An element that only shows what such a reference names
// (<image>, <use>, <feImage>) goes with it; a link (<a>) keeps its content
// and loses its address. Fails when the document is not SVG at all, or
// when this build has no XML parser (the Windows build, which draws no
// SVG either).
Result<std::string> selfContainedSvg(ByteView document);

}  // namespace yz::convert
