/*
 * Probes one content file, sorts the rule findings into reasons against packing and mere warnings,
 * and fills the manifest record that fits the asset's kind.
 */
#include "tools/packs/asset_record.h"

#include "tools/content/content_rules.h"
#include "tools/content/media_probe.h"

namespace tools {

Probed probe_asset(const game::MediaAsset& asset, const std::string& file) {
  Probed probed;
  const content::MediaProbe probe =
      content::probe_media(file, false, content::game_path(asset.kind));
  for (const auto& finding : content::file_findings(asset, probe)) {
    if (finding.severity == content::Severity::Error) {
      probed.why += (probed.why.empty() ? "" : "; ") + finding.what;
    } else {
      probed.warnings.push_back(finding.what + " (" + finding.fix + ")");
    }
  }
  // The record is filled even when errors were found, so a caller must look at `why` before using
  // it; the other two records keep their defaults.
  switch (asset.kind) {
    case game::MediaKind::Video:
      probed.clip = {asset.name, probe.frame_rate, probe.frame_count, file};
      break;
    case game::MediaKind::Picture:
      probed.picture = {asset.name, probe.width, probe.height, file};
      break;
    case game::MediaKind::Audio:
      probed.sound = {asset.name, probe.audio_length, file};
      break;
  }
  return probed;
}

}  // namespace tools
