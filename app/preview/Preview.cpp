/*
 * Turns a session's stored settings, an artwork and the themes' masks into what PreviewRenderer
 * needs, and draws one screen from it. Drawing passes through both forms of inputs: the first
 * finds the setting rows, the second reads the settings and masks by them.
 */
#include "app/preview/Preview.h"

#include "app/driver/ExitCodes.h"
#include "app/driver/RowCatalog.h"
#include "app/driver/StoredSettings.h"
#include "host/foundation/Printable.h"
#include "host/ui/Screen.h"

namespace vl::app {

Result<PreviewScreen> Preview::screenNamed(const std::string& name) {
  if (name == "lock") return PreviewScreen::Lock;
  if (name == "music") return PreviewScreen::Music;
  return badRequest("no screen \"" + printable(name) + "\" to preview; choose lock, music");
}

Result<PreviewRenderer::Inputs> Preview::inputs(Session& session, const Artwork& artwork,
                                                std::vector<std::string>* warnings) {
  return inputs(RowCatalog(session).settingRows(), artwork, warnings);
}

Result<PreviewRenderer::Inputs> Preview::inputs(const std::vector<RowFacts>& rows, const Artwork& artwork,
                                                std::vector<std::string>* warnings, ThemeMasks* masks) {
  // A failure here is returned even when warnings are taken; only unreadable settings fall back to
  // defaults.
  VL_TRY_ASSIGN(const std::string domain, StoredSettings::domainOf(rows));
  auto stored = StoredSettings::read(domain);
  if (!stored.ok()) {
    // As the pages do: the rows read their defaults, and that is said.
    if (!warnings) return stored.failure();
    warnings->push_back(stored.reason() + "; the preview shows the defaults");
  }
  PreviewRenderer::Inputs in{PreviewSettings::read(stored.ok() ? *stored : Dictionary{}, rows), artwork.image(),
                             nullptr, nullptr};
  const std::string kind = currentDeviceKind();
  ThemeMasks once;
  // Without the caller's masks a local set serves, so a theme both screens share is still read
  // once a call.
  ThemeMasks& read = masks ? *masks : once;
  for (auto [mask, theme] : {std::pair{&in.lockMask, &in.settings.lock.theme}, {&in.musicMask, &in.settings.music.theme}}) {
    // Declared anew for each screen: `of` writes it only on a problem, so a shared string would
    // repeat the lock theme's warning for music.
    std::string problem;
    *mask = read.of(*theme, kind, &problem);
    if (!problem.empty() && warnings) warnings->push_back(problem);
  }
  return in;
}

Result<Canvas> Preview::draw(Session& session, PreviewScreen screen, const Artwork& artwork,
                             std::vector<std::string>* warnings) {
  VL_TRY_ASSIGN(PreviewRenderer::Inputs in, inputs(session, artwork, warnings));
  return PreviewRenderer(std::move(in)).render(screen, Screen::bounds().size, Screen::scale());
}

}  // namespace vl::app
