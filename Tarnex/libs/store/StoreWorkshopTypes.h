// The workshop's types of the store layer: the handles of queries, item updates and calls, the
// store's result codes the workshop answers with, the item state bits and the answers delivered
// by the callback pump.
#pragma once

#include <cstdint>
#include <string>

namespace Store
{
using ItemId = uint64_t;
// A list or details query (0: none).
using UgcQueryHandle = uint64_t;
// An item update being prepared (0: none).
using UgcUpdateHandle = uint64_t;
// A call whose answer arrives later as a callback carrying the same number (0: the call failed).
using ApiCall = uint64_t;

// Further store results of the workshop.
constexpr int32_t kResultInvalidParam = 8;
constexpr int32_t kResultFileNotFound = 9;
constexpr int32_t kResultAccessDenied = 15;
constexpr int32_t kResultLimitExceeded = 25;

// The user lists a list query reads.
constexpr int32_t kUserListPublished = 0;
constexpr int32_t kUserListSubscribed = 6;
// Results of one page of a list query.
constexpr uint32_t kResultsPerPage = 50;

// Item state bits.
constexpr uint32_t kItemStateSubscribed = 1;
constexpr uint32_t kItemStateInstalled = 4;
constexpr uint32_t kItemStateNeedsUpdate = 8;
constexpr uint32_t kItemStateDownloading = 16;

// The largest preview picture an item takes.
constexpr uint64_t kMaxPreviewBytes = 1024 * 1024;

// A list or details query has its results.
struct UgcQueryCompleted
{
    static constexpr int kCallbackId = 3401;
    ApiCall call = 0;
    UgcQueryHandle query = 0;
    int32_t result = 0;
    uint32_t numResults = 0;
    uint32_t totalMatching = 0;
};
// An item was created (or refused).
struct CreateItemResult
{
    static constexpr int kCallbackId = 3403;
    ApiCall call = 0;
    int32_t result = 0;
    ItemId item = 0;
    bool needsLegalAgreement = false;
};
// An item update was submitted (or refused).
struct SubmitItemUpdateResult
{
    static constexpr int kCallbackId = 3404;
    ApiCall call = 0;
    int32_t result = 0;
    bool needsLegalAgreement = false;
    ItemId item = 0;
};
// A download ended.
struct ItemDownloaded
{
    static constexpr int kCallbackId = 3406;
    uint32_t appId = 0;
    ItemId item = 0;
    int32_t result = 0;
};

// One result of a query.
struct UgcDetails
{
    ItemId item = 0;
    int32_t result = 0;
    std::string title;
    std::string description;
};
} // namespace Store
