/*
 * Holds the wording of the sample choice buttons in one compile-time table and hands it out
 * through a single lookup. The table is ordered by level, then part, then button, with the right
 * answer first in each triple, and the lookup turns its one-based level and part into zero-based
 * indices. A request outside the table gets a neutral word instead of an error, so callers need no
 * range check of their own.
 */
#include "tools/content/captions.h"

#include <array>

namespace content {

namespace {

using Choices = std::array<std::string_view, 3>;  // right, wrong, second wrong

// A story across the fen, one line of three parts per level.
constexpr std::array<std::array<Choices, 3>, 20> kCaptions = {{
    {{{"Take the bridge", "Wade the water", "Jump across"},
      {"Follow the lantern", "Follow the crows", "Stay put"},
      {"Knock twice", "Climb the wall", "Shout for help"}}},
    {{{"Ask the ferryman", "Swim for it", "Build a raft"},
      {"Pay with a song", "Pay with gold", "Steal the oar"},
      {"Hold the rope", "Let go", "Grab the reeds"}}},
    {{{"Light a torch", "Walk in the dark", "Wait for dawn"},
      {"Read the map", "Trust your nose", "Toss a coin"},
      {"Open the gate", "Break the lock", "Dig under"}}},
    {{{"Calm the heron", "Chase it off", "Throw a stone"},
      {"Share your bread", "Keep it all", "Hide the bag"},
      {"Cross at the ford", "Cross at the falls", "Cross on the ice"}}},
    {{{"Listen at the door", "Barge in", "Peek through"},
      {"Answer the riddle", "Guess", "Run away"},
      {"Take the key", "Take the crown", "Take the sword"}}},
    {{{"Whistle softly", "Sing loudly", "Say nothing"},
      {"Follow the stream", "Climb the hill", "Enter the cave"},
      {"Mend the net", "Cut the net", "Burn the net"}}},
    {{{"Bow to the king", "Turn your back", "Laugh"},
      {"Offer the lantern", "Offer a coin", "Offer nothing"},
      {"Wait for the tide", "Row now", "Walk the sandbar"}}},
    {{{"Feed the fox", "Trap the fox", "Ignore the fox"},
      {"Take the left path", "Take the right path", "Go back"},
      {"Ring the bell", "Steal the bell", "Smash the bell"}}},
    {{{"Step on the stones", "Step in the mud", "Step on the moss"},
      {"Hide in the reeds", "Hide in the boat", "Hide in the tree"},
      {"Follow the fireflies", "Follow the fog", "Follow the owl"}}},
    {{{"Plant the seed", "Eat the seed", "Sell the seed"},
      {"Water it at dusk", "Water it at noon", "Let it rain"},
      {"Pick one flower", "Pick them all", "Pick none"}}},
    {{{"Patch the sail", "Row instead", "Drift"},
      {"Steer by the stars", "Steer by the wind", "Steer by luck"},
      {"Drop anchor", "Run aground", "Sail on"}}},
    {{{"Trade the shell", "Keep the shell", "Break the shell"},
      {"Climb the tower", "Circle the tower", "Call up to it"},
      {"Wind the clock", "Stop the clock", "Smash the clock"}}},
    {{{"Free the bird", "Keep the bird", "Sell the bird"},
      {"Walk the wall", "Climb the vine", "Use the door"},
      {"Warn the village", "Warn the mayor", "Warn no one"}}},
    {{{"Lower the bucket", "Jump in the well", "Drop a stone"},
      {"Pull slowly", "Pull hard", "Cut the rope"},
      {"Polish the mirror", "Cover the mirror", "Break the mirror"}}},
    {{{"Follow the tracks", "Follow the river", "Follow the smoke"},
      {"Offer the honey", "Keep the honey", "Throw the honey"},
      {"Sleep in the hut", "Sleep outside", "Keep walking"}}},
    {{{"Tune the harp", "Break a string", "Leave it"},
      {"Play the low note", "Play the high note", "Play them all"},
      {"Open the book", "Burn the book", "Hide the book"}}},
    {{{"Light the beacon", "Douse the beacon", "Walk past"},
      {"Signal the ship", "Hide from the ship", "Swim to the ship"},
      {"Lower the bridge", "Raise the bridge", "Jump the gap"}}},
    {{{"Mend the lantern", "Borrow a lantern", "Go without"},
      {"Cross the marsh", "Skirt the marsh", "Camp by it"},
      {"Speak its name", "Shout a curse", "Say nothing"}}},
    {{{"Unlock the chest", "Carry the chest", "Sink the chest"},
      {"Give back the ring", "Wear the ring", "Bury the ring"},
      {"Thank the keeper", "Ignore the keeper", "Rob the keeper"}}},
    {{{"Open the last door", "Turn back", "Wait outside"},
      {"Wake the fen", "Let it sleep", "Call the crows"},
      {"Go home", "Stay forever", "Start again"}}},
}};

}  // namespace

// The returned view points at a string literal, so it stays valid for the whole run and may be
// kept without copying. Triples are full even where the game has only two buttons: level 1 part 1
// has the digit 2 in checknumberofchoice, yet button 2 there still yields "Jump across". Whether a
// button exists is for the caller to decide.
std::string_view button_caption(int level, int part, int button) {
  // Has to come before the lookup, because operator[] on std::array is not required to check its
  // index: level 0 would give -1, which the cast turns into a huge unsigned number. The bounds 20,
  // 3 and 2 repeat the table's dimensions, so a level added to the table stays unreachable until
  // they change too.
  if (level < 1 || level > 20 || part < 1 || part > 3 || button < 0 || button > 2) return "Choose";
  // Level 4, part 3, button 1 reads kCaptions[3][2][1], "Cross at the falls". Button already
  // counts from 0 and is not shifted.
  return kCaptions[static_cast<std::size_t>(level - 1)][static_cast<std::size_t>(part - 1)]
                  [static_cast<std::size_t>(button)];
}

}  // namespace content
