#pragma once
// The name a user most likely meant, for a message that suggests it: the
// nearest by edit distance, case aside, and only when near enough to be a
// slip rather than another word.

#include <optional>
#include <string>
#include <vector>

namespace vl::app {

// The candidate nearest `typed` (letters compared case-insensitively); the
// first of equals. None when even the nearest needs more edits than a third
// of its length (at least 2 allowed), or when there are no candidates.
std::optional<std::string> nearestName(const std::string& typed, const std::vector<std::string>& candidates);

// " Did you mean NAME?" when one is near enough, else nothing: the tail of a
// message that names what was not found.
std::string didYouMean(const std::string& typed, const std::vector<std::string>& candidates);

}  // namespace vl::app
