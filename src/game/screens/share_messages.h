#pragma once

// The texts a share sends: ten promotional messages, one drawn at random each time, then
// the suffix and the app listing link. Byte-exact; "\r\n" is a carriage return and a line
// feed, and the spaces at either end of a message belong to it.

#include <array>
#include <string_view>

namespace game {

inline constexpr std::array<std::string_view, 10> kShareMessages = {
    // 0
    "Hi there! 🎉\r\nI am inviting you to the biggest adventurous expedition game😍🙉! \r\n Don't "
    "miss out the latest thrilling Glimmerfen levels, where you are the master!\r\n A standout "
    "from usual critical thinking games, lets you blast off boredom!\r\nGet ready, Off for some "
    "action!🚩 \r\n#glimmerfen#adventurousgames# ",
    // 1
    "My current obsession is Glimmerfen! 😍💜 \r\nExpect nothing less than a high blasting💥, "
    "adventurous experience! ",
    // 2
    "Hello there,😀 \r\nI welcome you to the most iconic mysterious land journey!💪\r\nTroubles are "
    "on the way. Think, play & win! 🏆❗",
    // 3
    "Hi friend, I highly recommend you Glimmerfen!😱😻 \r\nWhen you love troublesome IQ Game levels, "
    "we make it right out for you.\r\nWant to try now❗❓ Dive in!",
    // 4
    "I can't stop playing Glimmerfen! ✨🔥 \r\nCall yourself a gamer, after passing the riskiest "
    "levels in here! \r\nTake the challenge or pass😍👍.",
    // 5
    "Haven't you yet played the super risky levels in Glimmerfen?! 🌊🌄 \r\nI bet you can't stop "
    "playing this👊! I invite you to have a great time playing!",
    // 6
    "You are one click away from the most trickiest game ever👀☝! \r\nGlimmerfen is everything that "
    "you're searching for, if you love adventure💪💜!\r\nTake my word for a thrilling💥 experience "
    "playing it!",
    // 7
    "Prepare yourself for a refreshing gaming experience😄😎 \r\nNever ending adventure💫👍, one after "
    "the other! Demands courage for passing each level.",
    // 8
    "Best news for you today!📣📣 \r\nBust off boredom, play Glimmerfen. Now, with even more "
    "exciting😱😻 and lively levels to \r\nchallenge you! 👊",
    // 9
    " I challenge you to play the most fascinating Glimmerfen levels💥💥!\r\nTotally unexpected😍 and "
    "surprising levels to match your taste of adventure!",
};

inline constexpr std::string_view kShareSuffix =
    " \r\n #GlimmerFen #adventuregames #IQgames #TrickyPuzzles.\r\n \r\n PLAY NOW :";

inline constexpr std::string_view kShareChooserTitle = "Share your high score";

}  // namespace game
