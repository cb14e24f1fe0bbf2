#ifndef QUORVA_LANG_CORE_SYMBOLS_H
#define QUORVA_LANG_CORE_SYMBOLS_H

#include "lang/core/handles.h"
#include "lang/core/type.h"

#include <cstdint>
#include <exception>
#include <string>

namespace VELK {
/// Thrown when a frame without parent is asked for its parent.
class NoParentException : public std::exception
{};

/// Handle to a shared symbol: a declared name with its type and an untyped pointer to the
/// model record it declares (null where there is none). Symbols are made only by
/// frame_t::addSymbol. Equality is record identity; the order is that of record addresses.
class symbol_t
{
public:
    /// The null handle.
    symbol_t();
    /// Shares the other record.
    symbol_t(const symbol_t& other);
    /// Releases this share; the last share releases name, type and record (never the
    ///  frame or the data record).
    ~symbol_t();
    /// Shares the other record, then releases the old one (self-assignment is safe).
    symbol_t& operator=(const symbol_t& other);

    /// True when both handles hold the same record (or both are null).
    bool operator==(const symbol_t& other) const;
    /// True when the handles hold different records.
    bool operator!=(const symbol_t& other) const;
    /// A strict total order by record address; the null handle orders first.
    bool operator<(const symbol_t& other) const;

    /// True for the null handle.
    bool empty() const;
    /// A copy of the name (may be empty). Needs a record.
    std::string getName() const;
    /// The symbol's type. Needs a record.
    type_t getType() const;
    /// Replaces the type. Needs a record.
    void setType(const type_t& type);
    /// The model record this symbol declares, or null. Needs a record.
    void* getData();
    /// The model record this symbol declares, or null. Needs a record.
    const void* getData() const;
    /// Replaces the data pointer (not owned). Needs a record.
    void setData(void* data);
    /// The frame that holds the symbol; valid only while that frame lives. Needs a record.
    frame_t getFrame() const;

private:
    friend class frame_t;
    struct symbol_data;
    symbol_data* data;

    explicit symbol_t(symbol_data* record);
};

/// Handle to a shared scope: symbols in the order they were added, an index from name to the
/// newest symbol of that name, and an optional parent to which name resolution falls back.
/// A frame holds no share on its parent; the parent must outlive it.
class frame_t
{
public:
    /// The null handle.
    frame_t();
    /// Shares the other record.
    frame_t(const frame_t& other);
    /// Releases this share; the last share releases the symbols (never the parent).
    ~frame_t();
    /// Shares the other record, then releases the old one (self-assignment is safe).
    frame_t& operator=(const frame_t& other);

    /// True when both handles hold the same record (or both are null).
    bool operator==(const frame_t& other) const;
    /// True when the handles hold different records.
    bool operator!=(const frame_t& other) const;

    /// True for the null handle.
    bool empty() const;
    /// The number of symbols. Needs a record.
    uint32_t getSize() const;
    /// The symbol at position i; throws std::out_of_range when i >= getSize().
    symbol_t operator[](uint32_t i) const;
    /// The position in this frame alone of the newest symbol named name, or -1.
    int32_t getIndexOf(const std::string& name) const;
    /// True when the frame has a parent.
    bool hasParent() const;
    /// The parent; throws NoParentException when there is none.
    frame_t getParent() const;

    /// Appends a new symbol owned by this frame and indexes a non-empty name (the newest
    ///  symbol of a name wins). Never refuses a name: callers check getIndexOf first.
    symbol_t addSymbol(const std::string& name, const type_t& type, void* data = nullptr);
    /// Appends an existing symbol, sharing it; its owner frame stays unchanged.
    void add(const symbol_t& symbol);
    /// Appends every symbol of the other frame in order, as add(symbol) does.
    void add(const frame_t& frame);
    /// Appends every symbol to target, making target their owner, and empties this frame,
    ///  which stays valid and keeps its parent. Moving a frame to itself changes nothing.
    void moveTo(const frame_t& target);
    /// Looks name up here, then in the ancestors; on success stores the symbol in result
    ///  and returns true, else returns false and leaves result unchanged.
    bool resolve(const std::string& name, symbol_t& result) const;

    /// A new frame without parent and without symbols.
    static frame_t createFrame();
    /// A new frame without symbols whose lookups fall back to parent (a non-null handle).
    static frame_t createFrame(const frame_t& parent);

private:
    friend class symbol_t;
    struct frame_data;
    frame_data* data;

    explicit frame_t(frame_data* record);
};
}

#endif
