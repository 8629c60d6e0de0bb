#pragma once

#include <string>
#include <utility>

namespace yz {

// How every operation that can fail reports: it failed exactly when error
// holds a reason. There is no separate success flag, so the two can never
// disagree, and a failure always says why.
struct Status {
    std::string error;

    bool ok() const { return error.empty(); }

    static Status failure(std::string why) {
        if (why.empty()) why = "failed for an unknown reason";
        return {std::move(why)};
    }
};

// A value together with the status of making it. When !ok(), value is
// whatever was left behind: nothing to use, unless the operation says what
// it leaves (a picture box's background when its picture cannot be drawn).
template <class T>
struct Result {
    T value{};
    std::string error;

    bool ok() const { return error.empty(); }

    static Result failure(std::string why, T leftover = {}) {
        return {std::move(leftover), Status::failure(std::move(why)).error};
    }
};

}  // namespace yz
