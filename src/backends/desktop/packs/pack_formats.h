#pragma once

// The pack formats this backend shares with the web backend (backends/common/packs/: the
// result type, strict JSON, names, catalog, manifest, archive rules, store record, catalog
// keys), by their names here, so that the delivery's code reads them as its own.

#include "backends/common/packs/archive_rules.h"
#include "backends/common/packs/catalog_keys.h"
#include "backends/common/packs/pack_catalog.h"
#include "backends/common/packs/pack_manifest.h"
#include "backends/common/packs/pack_names.h"
#include "backends/common/packs/pack_result.h"
#include "backends/common/packs/store_record.h"
#include "backends/common/packs/strict_json.h"

namespace engine::desktop {

using common::pack_failure;
using common::PackFailure;
using common::Result;
using common::stopped_failure;

using common::json_fail;
using common::json_field;
using common::json_member;
using common::json_shown;
using common::kMaxJsonDepth;
using common::parse_strict_json;
using common::read_strict_json;

using common::is_safe_relative_path;
using common::is_safe_segment;
using common::is_valid_pack_name;

using common::CatalogEntry;
using common::kCatalogFile;
using common::kMaxCatalogBytes;
using common::kMaxPackBytes;
using common::kUnpackedPerPackedByte;
using common::parse_catalog;
using common::SourceCatalog;

using common::asset_of_entry;
using common::AssetKind;
using common::assign_sources;
using common::EntryAsset;
using common::folder_of;
using common::kManifestEntry;
using common::kMaxManifestBytes;
using common::PackManifest;
using common::parse_pack_manifest;

using common::kMaxStoreRecordBytes;
using common::parse_store_record;
using common::store_record_text;
using common::StoreRecord;

using common::ArchiveChecker;
using common::ArchivePlan;
using common::DirectoryEntry;
using common::match_manifest;
using common::PlannedFile;
using common::shown_entry_name;
using common::UnpackLimits;

using common::built_catalog_keys;
using common::kMaxSignatureBytes;
using common::kSignatureFile;
using common::parse_public_key;
using common::parse_signature;
using common::public_key_hex;
using common::PublicKey;
using common::Signature;

}  // namespace engine::desktop
