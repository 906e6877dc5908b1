#pragma once
// A preview of the session's device from its settings file as it stands:
// what the `preview` command, the script step and the contact sheets draw.

#include <optional>
#include <string>
#include <vector>

#include "app/driver/RowCatalog.h"
#include "app/driver/Session.h"
#include "app/preview/Artwork.h"
#include "app/preview/PreviewRenderer.h"
#include "host/foundation/Result.h"
#include "host/render/Canvas.h"

namespace vl::app {

class Preview {
 public:
  // "lock" or "music"; a bad request otherwise.
  static Result<PreviewScreen> screenNamed(const std::string& name);

  // The inputs as they stand: the settings file read anew, the themes' masks
  // for the device's kind. What could not be used (an unreadable mask, or a
  // settings file, whose rows then read their defaults as the pages' do) is
  // added to `warnings` and the preview drawn without it; with no `warnings`,
  // an unreadable settings file is a failure.
  static Result<PreviewRenderer::Inputs> inputs(Session& session, const Artwork& artwork,
                                                std::vector<std::string>* warnings = nullptr);
  // From the setting rows `RowCatalog::settingRows` found: finding them walks
  // the session's pages, which a session that stays where a user left it (the
  // simulator's) does once; with `masks`, the masks read before.
  static Result<PreviewRenderer::Inputs> inputs(const std::vector<RowFacts>& rows, const Artwork& artwork,
                                                std::vector<std::string>* warnings = nullptr,
                                                ThemeMasks* masks = nullptr);
  // The screen at the device's size and scale, held as the device is.
  static Result<Canvas> draw(Session& session, PreviewScreen screen, const Artwork& artwork,
                             std::vector<std::string>* warnings = nullptr);
};

}  // namespace vl::app
