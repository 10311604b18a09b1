/*
 * Builds pack archives and catalogs for the tests as byte strings and reads and writes the files
 * around them. Each asset call on PackBuilder does two things: it appends a manifest record to its
 * kind's string and queues the matching file, so the generated manifest and the archive agree.
 * Nothing is packed until zip(), which gathers the entries and passes them to make_zip; that goes
 * through a temporary file because the writer works on paths. catalog_json then describes such
 * archives by the size and digest of their bytes.
 */
#include "backends/packs/pack_builder.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

#include "backends/desktop/packs/sha256.h"

namespace engine::test_packs {
using namespace engine::desktop;

namespace fs = std::filesystem;

std::string make_zip(const std::vector<ZipEntry>& entries, bool deflate) {
  TempFolder folder;
  const fs::path file = folder.path() / "archive.zip";
  if (auto written = write_zip(file, entries, deflate); !written)
    throw std::runtime_error(written.error().message);
  // The returned string is built before the locals are destroyed, so the archive is read while its
  // temporary folder still exists.
  return read_file(file);
}

// [SECTION] Packs -----------------------------------------------------------------------------

namespace {

// Both name and fields go in as they are, without JSON escaping, so callers must pass text that
// needs none.
void add_record(std::string& records, const std::string& name, const std::string& fields) {
  if (!records.empty()) records += ", ";
  records += "\"" + name + "\": {" + fields + "}";
}

// Default stream formatting keeps six significant digits: 29.97 stays "29.97" and 30 becomes "30",
// without the trailing zeros std::to_string would add.
std::string number(double value) {
  std::ostringstream text;
  text << value;
  return text.str();
}

}  // namespace

PackBuilder::PackBuilder(std::string pack) : pack_(std::move(pack)) {}

PackBuilder& PackBuilder::video(const std::string& name, double frame_rate, long frame_count,
                                std::string data, const std::string& extension) {
  add_record(videos_, name,
             "\"frame_rate\": " + number(frame_rate) +
                 ", \"frame_count\": " + std::to_string(frame_count));
  // The kind and name make the default bytes differ between assets. An empty string counts as not
  // given, so a file with no bytes has to come in through extra().
  if (data.empty()) data = "video " + name;
  files_.push_back({"video/" + name + extension, std::move(data)});
  return *this;
}

PackBuilder& PackBuilder::sprite(const std::string& name, int width, int height, std::string data) {
  add_record(sprites_, name,
             "\"width\": " + std::to_string(width) + ", \"height\": " + std::to_string(height));
  if (data.empty()) data = "picture " + name;
  files_.push_back({"sprite/" + name + ".png", std::move(data)});
  return *this;
}

PackBuilder& PackBuilder::audio(const std::string& name, double length, std::string data) {
  add_record(audio_, name, "\"length\": " + number(length));
  if (data.empty()) data = "audio " + name;
  files_.push_back({"audio/" + name + ".ogg", std::move(data)});
  return *this;
}

PackBuilder& PackBuilder::extra(ZipEntry entry) {
  extras_.push_back(std::move(entry));
  return *this;
}

PackBuilder& PackBuilder::manifest(std::string text) {
  manifest_ = std::move(text);
  return *this;
}

std::string PackBuilder::manifest_text() const {
  // Tests whether a text was set, not whether it has content, so manifest("") yields an empty
  // manifest.
  if (manifest_) return *manifest_;
  return "{\"format\": 1, \"pack\": \"" + pack_ + "\",\n \"video\": {" + videos_ +
         "},\n \"sprite\": {" + sprites_ + "},\n \"audio\": {" + audio_ + "}}\n";
}

std::vector<ZipEntry> PackBuilder::entries() const {
  std::vector<ZipEntry> entries{{"manifest.json", manifest_text()}};
  entries.insert(entries.end(), files_.begin(), files_.end());
  // Extras follow unchecked and get no manifest record, which lets a test add files the manifest
  // doesn't know.
  entries.insert(entries.end(), extras_.begin(), extras_.end());
  return entries;
}

std::string PackBuilder::zip(bool deflate) const {
  return make_zip(entries(), deflate);
}

PackBuilder sample_pack(const std::string& pack, std::size_t padding) {
  PackBuilder builder(pack);
  // The update tests rebuild this exact text to tell versions apart, so the wording must change in
  // both places. For "set2" and a padding of 100 the clip is 17 + 100 = 117 bytes.
  std::string walk = "walk clip of " + pack + std::string(padding, '#');
  builder.video("Level2Part1_walk0", 30, 180, walk)
      .video("Level2Part1_idelvid", 25, 150)
      .sprite("Level2Part1_right", 290, 290)
      .audio("LevelAudio2", 60);
  return builder;
}

std::string catalog_json(const std::vector<CatalogItem>& items) {
  std::string text = "{\"format\": 1, \"packs\": {";
  for (std::size_t i = 0; i < items.size(); ++i) {
    const auto& item = items[i];
    if (i > 0) text += ",";
    // A given size or digest wins even if it contradicts the archive, so a test can publish a
    // catalog that doesn't match its file.
    text += "\n  \"" + item.pack + "\": {\"file\": \"" + item.file +
            "\", \"size\": " + std::to_string(item.size.value_or(item.archive.size())) +
            ", \"sha256\": \"" + item.sha256.value_or(sha256_of(item.archive)) + "\"";
    if (item.unpacked_size) text += ", \"unpacked_size\": " + std::to_string(*item.unpacked_size);
    text += "}";
  }
  return text + "}}\n";
}

// [SECTION] Files -----------------------------------------------------------------------------

std::string sha256_of(const std::string& data) {
  return sha256_hex(data);
}

std::string read_file(const fs::path& file) {
  // A file that cannot be opened reads as an empty string, not as an error.
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void write_file(const fs::path& file, const std::string& data) {
  fs::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << data;
}

std::vector<std::string> files_below(const fs::path& folder) {
  std::vector<std::string> files;
  std::error_code ec;
  // A missing folder sets ec and ends the loop at once, giving an empty list.
  for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::end(it);
       it.increment(ec)) {
    // is_directory follows links, so the second test is what keeps a link to a folder in the list.
    // Real folders are left out, even empty ones.
    if (!it->is_directory(ec) || it->is_symlink(ec))
      files.push_back(fs::relative(it->path(), folder).string());
  }
  // Directory iteration has no defined order; sorting lets tests compare whole lists.
  std::sort(files.begin(), files.end());
  return files;
}

}  // namespace engine::test_packs
