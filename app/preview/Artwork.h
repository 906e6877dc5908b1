#pragma once
// The artwork a preview shows: one of the sample artworks the program draws
// itself, or a PNG file. A choice that cannot be read is refused and the
// artwork chosen before stays.

#include <cstddef>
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
  // The largest PNG taken, as a file or as bytes.
  static constexpr std::size_t kMaxBytes = 32u << 20;

  // The samples' names, in the order help lists them.
  static const std::vector<std::string>& sampleNames();
  // A sample drawn at kSide x kSide; none for a name that is no sample.
  static std::shared_ptr<const Image> sample(const std::string& name);
  // A PNG file (a real path), or a bad request naming it, what it was for
  // ("artwork", "a mask") and why it could not be read.
  static Result<std::shared_ptr<const Image>> fromFile(const std::string& path, const std::string& use = "artwork");
  // A PNG's bytes, checked as a file's are; a refusal names them as `name`
  // (the file's name, as a user picked it).
  static Result<std::shared_ptr<const Image>> fromBytes(const std::string& bytes, const std::string& name,
                                                        const std::string& use = "artwork");
  // The refusal of a PNG past kMaxBytes, worded as the two above word it.
  static Failure tooLarge(const std::string& name, const std::string& use = "artwork");

  // The default sample, drawn when it is first shown.
  Artwork() = default;
  // NAME (a sample) or FILE.png. A failure leaves the artwork as it was.
  Status choose(const std::string& nameOrFile);
  // A PNG's bytes, named as its user knows it (the file's name). A failure
  // leaves the artwork as it was.
  Status choose(const std::string& name, std::shared_ptr<const std::string> bytes);
  const std::shared_ptr<const Image>& image() const;
  // The sample's name, or the file's as it was chosen.
  const std::string& name() const { return name_; }
  bool isSample() const { return !bytes_; }
  // A picture's PNG bytes as chosen (none for a sample), to be handed on.
  const std::shared_ptr<const std::string>& bytes() const { return bytes_; }

 private:
  mutable std::shared_ptr<const Image> image_;
  std::string name_ = kDefaultName;
  std::shared_ptr<const std::string> bytes_;
};

}  // namespace vl::app
