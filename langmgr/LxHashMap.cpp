/*
 * Stores pairs in one vector of slots, probed linearly from each key's home slot. A live slot
 * records that home slot, and probes compare it before they compare keys. Add grows a full table,
 * then Store replaces an equal key met on the chain or takes the chain's first empty slot, using
 * the first deleted slot only when the chain has no empty one. Lookup, behind Find and Delete,
 * stops at the first empty slot, which is why Delete leaves a Deleted marker. Resize reinserts
 * every live pair into fresh slots.
 */
#include "LxHashMap.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

IMPLEMENT_CLASS(TLxBaseHashMap)
IMPLEMENT_CLASS(TLxStrToStrHashMap)

void TLxBaseHashMap::Create(Integer listLength, Integer incSize) {
  if (listLength < 0) throw ELxHashException("New list size is not valid");
  SetIncSize(incSize);
  table_.resize(static_cast<std::size_t>(listLength));
}

void TLxBaseHashMap::Destroy() {
  // FreeValue is called for live slots only, because Delete already released the values of deleted
  // ones.
  for (TLxHashMapRec& rec : table_)
    if (rec.Live()) FreeValue(rec.Value);
  table_.clear();
  count_ = 0;
  TPersistent::Destroy();
}

void TLxBaseHashMap::SetIncSize(Integer value) {
  if (value <= 1) throw ELxHashException("Incr should be lagerer than 1");
  increment_ = value;
}

Integer TLxBaseHashMap::HashCode(const WideString& key) const { return StrToInt(WideStringToAnsi(key)); }

void TLxBaseHashMap::FreeValue(WideString&) {}

Integer TLxBaseHashMap::HomeSlot(const WideString& key) const {
  // The one negative hash still lands inside the table.
  return std::abs(HashCode(key) % TableLength());
}

bool TLxBaseHashMap::SameKey(const WideString& a, const WideString& b) {
  return a == b || WideStringToAnsi(a) == WideStringToAnsi(b);
}

// Example: 10 live entries in 10 slots with increment 15 grow the table to 150 slots before the
// pair is stored.
void TLxBaseHashMap::Add(const WideString& key, const WideString& value) {
  // An empty table grows too, so there is always a slot to take.
  if (count_ >= TableLength()) Resize(std::max(count_ * increment_, count_ + 1));
  Store(key, value);
}

void TLxBaseHashMap::Store(const WideString& key, const WideString& value) {
  const Integer length = TableLength();
  const Integer home = HomeSlot(key);
  Integer firstDeleted = -1;
  for (Integer i = 0; i < length; ++i) {
    // The probe wraps at the end, so home slot 7 of a table of length 8 visits 7, 0, 1, and so on
    // up to 6.
    TLxHashMapRec& rec = table_[static_cast<std::size_t>((home + i) % length)];
    if (rec.HashCode == TLxHashMapRec::Empty) {
      rec = TLxHashMapRec{key, home, value};
      ++count_;
      return;
    }
    if (rec.HashCode == TLxHashMapRec::Deleted) {
      if (firstDeleted < 0) firstDeleted = (home + i) % length;
    } else if (rec.HashCode == home && SameKey(rec.Key, key)) {
      // The old value is released and the slot rewritten in place, so the count does not change.
      FreeValue(rec.Value);
      rec = TLxHashMapRec{key, home, value};
      return;
    }
  }
  if (firstDeleted >= 0) {
    table_[static_cast<std::size_t>(firstDeleted)] = TLxHashMapRec{key, home, value};
    ++count_;
  }
}

Integer TLxBaseHashMap::Lookup(const WideString& key) {
  if (count_ >= TableLength()) Resize(count_ + increment_);
  const Integer length = TableLength();
  const Integer home = HomeSlot(key);
  for (Integer i = 0; i < length; ++i) {
    const Integer slot = (home + i) % length;
    const TLxHashMapRec& rec = table_[static_cast<std::size_t>(slot)];
    // An empty slot ends the chain, while deleted slots are stepped over, so a key stored past one
    // is still found.
    if (rec.HashCode == TLxHashMapRec::Empty) return -1;
    if (rec.HashCode == home && SameKey(rec.Key, key)) return slot;
  }
  return -1;
}

bool TLxBaseHashMap::Find(const WideString& key, WideString& value) {
  const Integer slot = Lookup(key);
  if (slot < 0) return false;
  value = table_[static_cast<std::size_t>(slot)].Value;
  return true;
}

bool TLxBaseHashMap::Delete(const WideString& key) {
  const Integer slot = Lookup(key);
  if (slot < 0) return false;
  TLxHashMapRec& rec = table_[static_cast<std::size_t>(slot)];
  // The slot is marked Deleted rather than Empty, so chains that run through it stay unbroken for
  // later lookups.
  rec.HashCode = TLxHashMapRec::Deleted;
  FreeValue(rec.Value);
  rec.Key.clear();
  rec.Value.clear();
  --count_;
  return true;
}

bool TLxBaseHashMap::GetNext(WideString& key, WideString& value) {
  for (Integer slot = position_ + 1; slot < TableLength(); ++slot) {
    const TLxHashMapRec& rec = table_[static_cast<std::size_t>(slot)];
    if (!rec.Live()) continue;
    position_ = slot;
    key = rec.Key;
    value = rec.Value;
    return true;
  }
  return false;
}

void TLxBaseHashMap::Resize(Integer newLength) {
  if (newLength < count_) throw ELxHashException("New list size is not valid");
  // The fresh table is swapped in first so that Store probes at the new length, and the old slots
  // are then read back.
  std::vector<TLxHashMapRec> old(static_cast<std::size_t>(newLength));
  old.swap(table_);
  // Store counts each pair it reinserts, so the count starts again from zero.
  count_ = 0;
  for (TLxHashMapRec& rec : old)
    if (rec.Live()) Store(rec.Key, rec.Value);
}

Integer TLxStrToStrHashMap::HashCode(const WideString& key) const {
  std::uint32_t h = 0;
  // Example: key "ab" gives 97 * 33 + 98 = 3299.
  for (const char c : WideStringToAnsi(key)) h = h * 33 + static_cast<unsigned char>(c);
  const auto signedHash = static_cast<Integer>(h);
  // std::abs of the minimum would overflow, so that one value is returned negative.
  return signedHash == std::numeric_limits<Integer>::min() ? signedHash : std::abs(signedHash);
}
