// Open-addressing hash map with linear probing over UTF-16 keys and
// values. Keys hash and compare by their 8-bit form in the system code
// page, so two keys that differ only in characters the code page cannot
// show are one key. Needs no Windows header.
#pragma once

#include "Classes.h"

DECLARE_EXCEPTION(ELxHashException, Exception)

// One slot of the table.
struct TLxHashMapRec {
  static constexpr Integer Empty = -2;
  static constexpr Integer Deleted = -1;

  WideString Key;
  Integer HashCode = Empty;  // Empty, Deleted, or the key's home slot when live
  WideString Value;
  bool Live() const { return HashCode >= 0; }
};

// The table, the probing and the iteration; descendants give the hash.
class TLxBaseHashMap : public TPersistent {
  DECLARE_CLASS(TLxBaseHashMap, TPersistent)
 public:
  // A table of ListLength empty slots; IncSize is the growth factor and
  // step and must be greater than 1 ("Incr should be lagerer than 1").
  virtual void Create(Integer listLength, Integer incSize);
  void Destroy() override;

  // The integer the key reads as (EConvertError when it is none).
  virtual Integer HashCode(const WideString& key) const;
  // Called with a value about to be replaced or dropped.
  virtual void FreeValue(WideString& value);
  // Stores the pair; an equal key gets the new value.
  virtual void Add(const WideString& key, const WideString& value);
  virtual bool Delete(const WideString& key);
  virtual bool Find(const WideString& key, WideString& value);
  // The next live slot's pair in slot order; false at the end.
  virtual bool GetNext(WideString& key, WideString& value);
  void ResetIteration() { position_ = -1; }
  // Rebuilds the table at NewLength slots ("New list size is not valid"
  // when fewer than the live entries).
  void Resize(Integer newLength);

  Integer Count() const { return count_; }
  Integer TableLength() const { return static_cast<Integer>(table_.size()); }
  Integer IncSize() const { return increment_; }
  void SetIncSize(Integer value);

 private:
  Integer HomeSlot(const WideString& key) const;
  // Steps 2-6 of adding: the key goes into its probe chain for the table
  // as it is now.
  void Store(const WideString& key, const WideString& value);
  // The slot holding the key, or -1; grows a full table first.
  Integer Lookup(const WideString& key);
  static bool SameKey(const WideString& a, const WideString& b);

  std::vector<TLxHashMapRec> table_;
  Integer increment_ = 15;
  Integer count_ = 0;
  Integer position_ = -1;
};

class TLxStrToStrHashMap : public TLxBaseHashMap {
  DECLARE_CLASS(TLxStrToStrHashMap, TLxBaseHashMap)
 public:
  // h := h * 33 + byte over the key's 8-bit form, wrapping at 32 bits;
  // the absolute value (-2147483648 stays as it is).
  Integer HashCode(const WideString& key) const override;
};
