#pragma once

// Web platform bridge: the game's text share (an Android intent) handed to the page, which
// shares it with the Web Share API where the browser has one, else copies it to the
// clipboard (and the renderer then says "Copied to the clipboard").
//
// Implements: the text share's intents (common::TextShareIntents); a plain-text share calls
// the sharer with its text. Does not implement: any other class or member (they return an
// empty value).

#include <functional>
#include <string>

#include "backends/common/text_share_intents.h"

namespace engine::web {

class TextShareBridge final : public common::TextShareIntents {
 public:
  using Sharer = std::function<void(const std::string& text)>;

  explicit TextShareBridge(Sharer sharer) : sharer_(std::move(sharer)) {}

 private:
  void share(const std::string& text) override {
    if (sharer_) sharer_(text);
  }

  Sharer sharer_;
};

}  // namespace engine::web
