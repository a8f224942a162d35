// Type codes of creatures and buildings, as property sets and target lists store them.
#pragma once

#include "core/TargetKindTable.h"

#include <cstdint>

// A type code is a 16-bit value kept in an int. A code with bits outside kCategoryBits names one
// exact kind of creature or building; a code made only of category bits is a mask over
// categories. The names that data files use for these codes live in the core table
// (core/TargetKindTable.h) so that property parsing can read them; the constants below are taken
// from that table so the two can never disagree.
//
// Not here yet: the creatures and buildings that carry these codes, and the rules that match a
// code against a target list; property sets only store the codes without interpreting them.
namespace Combat
{
enum TypeCategory : int32_t
{
    kCategoryCreature = 0x0400,
    kCategoryWorkersEnemy = 0x0800, // enemies of the dwarves
    kCategoryBuilding = 0x1000,
    kCategoryAnimal = 0x4000,
    kCategoryMonster = 0x8000,
    kCategoryAll = 0xFC00,
};

constexpr int32_t kCategoryBits = 0xFC00;

// True for a code with a bit outside the category bits: one exact kind.
constexpr bool IsExactKind(int32_t code) { return (code & 0xFFFF & ~kCategoryBits) != 0; }
// True for a non-zero code made only of category bits.
constexpr bool IsCategoryMask(int32_t code) { return (code & 0xFFFF) != 0 && !IsExactKind(code); }

// The exact kinds that data files name.
constexpr int32_t kTypeWorker = TargetKindCode("worker");
constexpr int32_t kTypeFriend = TargetKindCode("friend");
constexpr int32_t kTypeBlackFluffy = TargetKindCode("black_fluffy");
constexpr int32_t kTypeZombie = TargetKindCode("zombie");
constexpr int32_t kTypeSlug = TargetKindCode("slug");
constexpr int32_t kTypeSkeleton = TargetKindCode("skeleton");
constexpr int32_t kTypeMite = TargetKindCode("mite");
constexpr int32_t kTypeGoblin = TargetKindCode("goblin");
constexpr int32_t kTypeBeholder = TargetKindCode("beholder");
constexpr int32_t kTypeSpider = TargetKindCode("spider");
constexpr int32_t kTypeLarva = TargetKindCode("larva");
constexpr int32_t kTypeScorpion = TargetKindCode("scorpion");
constexpr int32_t kTypeVampireGuard = TargetKindCode("vampire_guard");
constexpr int32_t kTypeBaseCreature = TargetKindCode("base_creature");
constexpr int32_t kTypeTeslaTower = TargetKindCode("tesla_tower");
constexpr int32_t kTypeArrowTower = TargetKindCode("arrow_tower");

static_assert(TargetKindCode("creature") == kCategoryCreature);
static_assert(TargetKindCode("workers_enemies") == kCategoryWorkersEnemy);
static_assert(TargetKindCode("building") == kCategoryBuilding);
static_assert(TargetKindCode("animal") == kCategoryAnimal);
static_assert(TargetKindCode("monster") == kCategoryMonster);
static_assert(TargetKindCode("all") == kCategoryAll);
} // namespace Combat
