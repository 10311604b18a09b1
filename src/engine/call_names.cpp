#include "engine/call_names.h"

namespace engine {

std::uint32_t CallNames::add(std::string_view name, std::uint32_t key) {
  if (2 * (used_ + 1) > index_.size()) grow();
  std::uint32_t id;
  if (!free_ids_.empty()) {
    id = free_ids_.back();
    free_ids_.pop_back();
  } else {
    id = static_cast<std::uint32_t>(names_.size());
    names_.emplace_back();
  }
  names_[id].text.assign(name);
  index_[place_of(name, key)] = {key, id};
  ++used_;
  return id;
}

void CallNames::forget(std::uint32_t id) {
  // Linear probing: the names after it in its run move back to where their probes reach
  // them, so that no probe stops early at the place it leaves.
  const std::size_t mask = index_.size() - 1;
  std::size_t hole = place_of(names_[id].text, key_of(names_[id].text));
  for (std::size_t i = (hole + 1) & mask; index_[i].id != kNone; i = (i + 1) & mask) {
    const std::size_t at = home(index_[i].key);
    // It stays when its home lies cyclically after the hole, up to where it is.
    const bool stays = hole < i ? (at > hole && at <= i) : (at > hole || at <= i);
    if (!stays) {
      index_[hole] = index_[i];
      hole = i;
    }
  }
  index_[hole] = {};
  free_ids_.push_back(id);
  --used_;
}

void CallNames::grow() {
  std::vector<Indexed> old = std::move(index_);
  index_.assign(old.size() * 2, {});
  --shift_;
  const std::size_t mask = index_.size() - 1;
  for (const Indexed& at : old) {
    if (at.id == kNone) continue;
    std::size_t i = home(at.key);
    while (index_[i].id != kNone) i = (i + 1) & mask;
    index_[i] = at;
  }
}

}  // namespace engine
