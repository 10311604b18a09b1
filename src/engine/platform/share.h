#pragma once

#include <string>

namespace engine {

// A plain-text share through the platform's share sheet.
struct ShareRequest {
  std::string subject;
  std::string text;
  std::string chooser_title;
};

class ShareBridge {
 public:
  virtual ~ShareBridge() = default;
  // Opens the share sheet; returns false when the platform cannot.
  virtual bool share_text(const ShareRequest& request) = 0;
};

}  // namespace engine
