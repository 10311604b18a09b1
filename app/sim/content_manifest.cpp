/*
 * Turns the text of a content manifest into a Content. load_content_manifest reads the whole file
 * and passes it to parse_content_manifest, which takes it line by line, drops comments, splits the
 * rest into words and hands them to Builder::add. The builder checks each entry and stores it as
 * scene media, as part of a pack or as a file clip. The first bad line ends the parse with an
 * error that carries the source name and line number. When the lines run out, finish moves the
 * collected maps behind the two lookups of the Content.
 */
#include "sim/content_manifest.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <vector>

#include "engine/portable/charconv.h"
#include "engine/result.h"
#include "sim/text_lines.h"

namespace sim {

namespace {

// Sets both the number of background slots and the highest "bgN" that is accepted, so an index
// from background_index always fits the vector.
constexpr int kLevels = 20;
constexpr double kDefaultFps = 30;
// The scene sounds accepted besides "level1bg". Another name is an error and not a new entry, so a
// misspelt sound is reported at its line.
constexpr std::string_view kSceneSounds[] = {"gameover",    "optionbtn",     "rightclick",
                                             "lelselector", "levelsucess01", "levelsucess02"};

using engine::Error;
template <typename T>
using Read = engine::Result<T>;  // a line's error: what was expected, what was seen

// There is no quoting here, unlike in scripts: a name or path that holds a space becomes two
// words.
std::vector<std::string> split_words(std::string_view line) {
  std::vector<std::string> words;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
    std::size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') ++i;
    // White space at the end of a line leaves an empty word here. Dropping it makes a blank line
    // an empty list, which the caller skips.
    if (i > start) words.emplace_back(line.substr(start, i - start));
  }
  return words;
}

// The whole word must be the number: "2.5" passes, while "30fps", "0" and "-1" fail. An infinity
// would pass the test against 0, so finiteness is tested on its own.
Read<double> positive_number(const std::string& word, std::string_view what) {
  double value = 0;
  auto [end, ec] = engine::portable::from_chars(word.data(), word.data() + word.size(), value);
  if (ec != std::errc() || end != word.data() + word.size() || !std::isfinite(value) || value <= 0)
    return Error{"expected " + std::string(what) + " (a number above 0), saw '" + word + "'"};
  return value;
}

// The length is stored as a whole number of frames, rounded to the nearest: 2.5 seconds at 30
// frames per second give 75, and 1.01 seconds give 30 (from 30.3).
engine::VideoClip make_clip(std::string name, double seconds, double fps, std::string source) {
  return {std::move(name), fps, std::lround(seconds * fps), std::move(source)};
}

// Splits at the first 'x' and needs both halves to be whole numbers above 0. "290x290x3" fails
// because the second number stops before the end of the word.
Read<std::pair<int, int>> size_of(const std::string& word) {
  auto x = word.find('x');
  int w = 0, h = 0;
  bool ok = x != std::string::npos;
  if (ok) {
    auto [e1, c1] = std::from_chars(word.data(), word.data() + x, w);
    auto [e2, c2] = std::from_chars(word.data() + x + 1, word.data() + word.size(), h);
    ok = c1 == std::errc() && e1 == word.data() + x && c2 == std::errc() &&
         e2 == word.data() + word.size() && w > 0 && h > 0;
  }
  if (!ok) return Error{"expected a size WxH (such as 290x290), saw '" + word + "'"};
  return std::pair{w, h};
}

// The background index of "bg1" … "bg20", or -1.
int background_index(std::string_view name) {
  if (!name.starts_with("bg")) return -1;
  int level = 0;
  auto digits = name.substr(2);
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), level);
  // A leading zero is refused so that each background has one spelling. Otherwise "bg7" and "bg07"
  // would pass the duplicate check as two names and fill the same slot.
  if (ec != std::errc() || end != digits.data() + digits.size() || digits.starts_with("0"))
    return -1;
  // "bg7" gives 6. For "bg21" the -1 is no error: add then takes the picture as a level-1 button
  // picture.
  return level >= 1 && level <= kLevels ? level - 1 : -1;
}

// Collects the manifest's entries; duplicate names within one place are errors, since a
// second line for the same asset is almost always a copy-paste slip.
class Builder {
 public:
  // All slots exist from the start, so background lines may come in any order. A level without a
  // line keeps an empty pointer.
  explicit Builder(std::filesystem::path dir) : dir_(std::move(dir)) {
    scene_.backgrounds.resize(kLevels);
  }

  // Stores one entry; `w` must hold at least the kind. An error may leave a name claimed but not
  // stored, which does no harm because the parse ends there.
  Read<void> add(const std::vector<std::string>& w) {
    const std::string& kind = w[0];
    // `min` and `max` count the kind word too, so 4 to 5 means three or four fields. The message
    // subtracts it again.
    auto need = [&](std::size_t min, std::size_t max, std::string_view form) -> Read<void> {
      if (w.size() < min || w.size() > max)
        return Error{"expected '" + std::string(form) + "', saw " + std::to_string(w.size() - 1) +
                     " field(s) after '" + kind + "'"};
      return {};
    };
    if (kind == "video") {
      TRY(need(4, 5, "video PACK|scene NAME SECONDS [FPS]"));
      double seconds = TRY(positive_number(w[3], "a length in seconds"));
      double fps = w.size() > 4 ? TRY(positive_number(w[4], "frames per second")) : kDefaultFps;
      TRY(claim(w[1], "video", w[2]));
      auto clip = make_clip(w[2], seconds, fps, {});
      if (is_scene(w[1])) {
        if (w[2] != "intro") return Error{"expected the scene video 'intro', saw '" + w[2] + "'"};
        scene_.intro = std::make_shared<engine::VideoClip>(clip);
      } else {
        // The first line that names a pack creates it, so packs need no declaration of their own.
        packs_[w[1]].videos.push_back(std::move(clip));
      }
    } else if (kind == "sprite") {
      TRY(need(3, 4, "sprite PACK|scene NAME [WxH]"));
      // Only scene pictures can be backgrounds. A pack's "bg3" is an ordinary sprite with the
      // 290x290 default.
      int bg = is_scene(w[1]) ? background_index(w[2]) : -1;
      auto [width, height] = w.size() > 3 ? TRY(size_of(w[3]))
                                          : (bg >= 0 ? std::pair{1080, 1920} : std::pair{290, 290});
      TRY(claim(w[1], "sprite", w[2]));
      engine::Sprite sprite{w[2], width, height, {}};
      if (!is_scene(w[1])) {
        packs_[w[1]].sprites.push_back(std::move(sprite));
      } else if (bg >= 0) {
        scene_.backgrounds[bg] = std::make_shared<engine::Sprite>(std::move(sprite));
      } else {
        scene_.level1imgs.push_back(std::make_shared<engine::Sprite>(std::move(sprite)));
      }
    } else if (kind == "audio") {
      TRY(need(4, 4, "audio PACK|scene NAME SECONDS"));
      double seconds = TRY(positive_number(w[3], "a length in seconds"));
      TRY(claim(w[1], "audio", w[2]));
      engine::AudioClip clip{w[2], seconds, {}};
      if (!is_scene(w[1])) {
        packs_[w[1]].audio.push_back(std::move(clip));
      } else if (w[2] == "level1bg") {
        scene_.level1bg = std::make_shared<engine::AudioClip>(std::move(clip));
      } else if (std::find(std::begin(kSceneSounds), std::end(kSceneSounds), w[2]) !=
                 std::end(kSceneSounds)) {
        scene_.sounds[w[2]] = std::make_shared<engine::AudioClip>(std::move(clip));
      } else {
        std::string names = "level1bg";
        for (auto s : kSceneSounds) names += ", " + std::string(s);
        return Error{"expected a scene sound (" + names + "), saw '" + w[2] + "'"};
      }
    } else if (kind == "file") {
      TRY(need(3, 4, "file RELATIVE_PATH SECONDS [FPS]"));
      double seconds = TRY(positive_number(w[2], "a length in seconds"));
      double fps = w.size() > 3 ? TRY(positive_number(w[3], "frames per second")) : kDefaultFps;
      // Reserves the path with an empty clip, which is filled in below. This is the duplicate
      // check for files, in place of claim.
      if (!files_.emplace(w[1], engine::VideoClip{}).second)
        return Error{"expected each file once, saw '" + w[1] + "' again"};
      // The clip is named like the game names it: the file name without ".mp4".
      std::string name = std::filesystem::path(w[1]).stem().string();
      // With "videos/a.mp4" the key stays "videos/a.mp4", the clip is named "a" and its source is
      // that path below dir_.
      files_[w[1]] = make_clip(name, seconds, fps, (dir_ / w[1]).string());
    } else {
      return Error{"expected video|sprite|audio|file, saw '" + kind + "'"};
    }
    return {};
  }

  // Call it once, after the last add, because it moves the collected media out. The maps sit
  // behind shared pointers so that the lookups outlive the builder and copies of the Content share
  // them. Each lookup returns a copy of the asset.
  Content finish() {
    Content content;
    content.scene = std::move(scene_);
    auto packs = std::make_shared<std::map<std::string, engine::PackContents, std::less<>>>(
        std::move(packs_));
    auto files =
        std::make_shared<std::map<std::string, engine::VideoClip, std::less<>>>(std::move(files_));
    content.pack = [packs](std::string_view name) -> std::optional<engine::PackContents> {
      auto it = packs->find(name);
      if (it == packs->end()) return std::nullopt;
      return it->second;
    };
    content.file = [files](std::string_view path) -> std::optional<engine::VideoClip> {
      auto it = files->find(path);
      if (it == files->end()) return std::nullopt;
      return it->second;
    };
    return content;
  }

 private:
  static bool is_scene(const std::string& place) { return place == "scene" || place == "-"; }

  // The kind is part of the key, so a video and a sound may share a name. Both spellings of the
  // scene become "scene" first, so "-" cannot hide a duplicate.
  Read<void> claim(const std::string& place, std::string_view kind, const std::string& name) {
    std::string where = is_scene(place) ? "scene" : place;
    if (!seen_.insert(where + "\n" + std::string(kind) + "\n" + name).second)
      return Error{"expected each " + std::string(kind) + " once in " + where + ", saw '" + name +
                   "' again"};
    return {};
  }

  std::filesystem::path dir_;
  game::SceneMedia scene_;
  // std::less<> allows a lookup by string_view without building a string.
  std::map<std::string, engine::PackContents, std::less<>> packs_;
  std::map<std::string, engine::VideoClip, std::less<>> files_;
  std::set<std::string> seen_;
};

}  // namespace

ManifestResult parse_content_manifest(std::string_view text, std::string_view source_name,
                                      const std::filesystem::path& dir) {
  Builder builder(dir);
  int line_no = 0;
  while (!text.empty()) {
    ++line_no;
    std::string_view line = take_line(text);
    // A '#' cuts the line even in the middle of a word, so names cannot contain one.
    if (auto hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
    auto words = split_words(line);
    if (words.empty()) continue;
    if (Read<void> added = builder.add(words); !added)
      return added.error().at(std::string(source_name) + " line " + std::to_string(line_no));
  }
  return builder.finish();
}

ManifestResult load_content_manifest(const std::filesystem::path& dir) {
  auto path = dir / "content.txt";
  std::ifstream in(path, std::ios::binary);
  if (!in) return Error{path.string() + ": cannot be read (a content folder needs a content.txt)"};
  std::stringstream text;
  text << in.rdbuf();
  // The text is a temporary that lives until this call returns; the entries hold their own strings
  // and no views into it.
  return parse_content_manifest(text.str(), path.string(), dir);
}

}  // namespace sim
