#pragma once
// The artwork a preview shows: one of the sample artworks the program draws
// itself, or a PNG file. A choice that cannot be read is refused and the
// artwork chosen before stays.

#include <memory>
#include <string>
#include <vector>

#include "host/foundation/Result.h"
#include "host/ui/Image.h"

namespace vl::app {

class Artwork {
 public:
  static constexpr const char* kDefaultName = "sunset";
  static constexpr int kSide = 600;  // pixels of a sample artwork

  // The samples' names, in the order help lists them.
  static const std::vector<std::string>& sampleNames();
  // A sample drawn at kSide x kSide; none for a name that is no sample.
  static std::shared_ptr<const Image> sample(const std::string& name);
  // A PNG file (a real path), or a bad request naming it, what it was for
  // ("artwork", "a mask") and why it could not be read.
  static Result<std::shared_ptr<const Image>> fromFile(const std::string& path, const std::string& use = "artwork");

  // The default sample, drawn when it is first shown.
  Artwork() = default;
  // NAME (a sample) or FILE.png. A failure leaves the artwork as it was.
  Status choose(const std::string& nameOrFile);
  const std::shared_ptr<const Image>& image() const;
  const std::string& name() const { return name_; }

 private:
  mutable std::shared_ptr<const Image> image_;
  std::string name_ = kDefaultName;
};

}  // namespace vl::app
