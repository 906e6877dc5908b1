#pragma once
// The artwork offsets and sizes: the rows of "OffsetPrefs" as they are.

#include "base/DMVLPSListController.h"

namespace vl {

class OffsetSettingsController : public DMVLPSListController {
 public:
  std::string_view className() const override { return "OffsetSettingsController"; }
  SpecifierList& specifiers() override;
};

}  // namespace vl
