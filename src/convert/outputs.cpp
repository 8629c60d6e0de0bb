/*
 * Keeps every output path away from the run's own pictures. refusal compares the path's file
 * identity with the input identities stored at construction. prepare runs that check before
 * prepareFile and puts the printable name in front of prepareFile's errors. write then places what
 * prepare produced. sameDestination compares two output names by identity when both exist, and
 * otherwise by their resolved absolute paths.
 */
#include "convert/outputs.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "convert/names.h"

namespace yz::convert {

namespace fs = std::filesystem;

Status Outputs::refusal(const std::string& path) const {
    // Links are followed here whatever the output's own rule for them: a
    // link that leads to a picture is refused as the picture itself is.
    if (isPicture(identifyFile(path)))
        return Status::failure(printableName(path) + ": is one of the pictures being converted; not written over");
    return {};
}

bool Outputs::isPicture(const std::optional<FileId>& file) const {
    // A path with no identity, such as one that does not exist yet, never counts as a picture.
    return file && std::find(inputs_.begin(), inputs_.end(), *file) != inputs_.end();
}

Result<PreparedFile> Outputs::prepare(const std::string& path, ByteView bytes, AtALink links) const {
    if (Status refused = refusal(path); !refused.ok()) return Result<PreparedFile>::failure(std::move(refused.error));
    Result<PreparedFile> prepared = prepareFile(path, bytes, links);
    // Refusal's message already names the path, so only prepareFile's errors get the prefix here.
    if (!prepared.ok()) prepared.error = printableName(path) + ": " + prepared.error;
    return prepared;
}

Status Outputs::write(const std::string& path, ByteView bytes, AtALink links) const {
    Result<PreparedFile> prepared = prepare(path, bytes, links);
    if (!prepared.ok()) return Status::failure(std::move(prepared.error));
    if (Status placed = prepared.value.place(); !placed.ok())
        return Status::failure(printableName(path) + ": " + placed.error);
    return {};
}

bool sameDestination(const std::string& a, const std::string& b) {
    const auto first = identifyFile(a), second = identifyFile(b);
    if (first && second) return *first == *second;
    std::error_code ecA, ecB;
    const fs::path placeA = fs::weakly_canonical(fs::absolute(pathOf(a), ecA), ecA);
    const fs::path placeB = fs::weakly_canonical(fs::absolute(pathOf(b), ecB), ecB);
    // If resolving either name fails, the two count as different destinations.
    return !ecA && !ecB && placeA == placeB;
}

}  // namespace yz::convert
