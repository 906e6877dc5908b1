#pragma once
// One picture of many: each picture scaled to one height, labelled under it,
// in rows of a few, under a title. Drawn at one pixel a point.

#include <memory>
#include <string>
#include <vector>

#include "host/render/Canvas.h"
#include "host/ui/Image.h"

namespace vl {

class ContactSheet {
 public:
  struct Options {
    std::string title;
    std::size_t columns = 6;
    // In pixels of the sheet; 0 keeps each picture's own pixel size.
    double pictureHeight = 568;
  };

  explicit ContactSheet(Options options) : options_(std::move(options)) {}

  void add(std::string label, std::shared_ptr<const Image> picture);
  std::size_t count() const { return items_.size(); }

  Canvas render() const;

 private:
  struct Item {
    std::string label;
    std::shared_ptr<const Image> picture;
  };
  Size placedSize(const Item& item) const;

  Options options_;
  std::vector<Item> items_;
};

}  // namespace vl
