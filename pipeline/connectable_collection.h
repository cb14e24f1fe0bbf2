// The owned members of a compound component and the broadcast of the life cycle to them.
#ifndef QUORVA_PIPELINE_CONNECTABLE_COLLECTION_H
#define QUORVA_PIPELINE_CONNECTABLE_COLLECTION_H

#include <forward_list>
#include <memory>

#include "pipeline/connectable.h"

namespace pipeline {
/// Owns components and passes init, finish and setProperty to each, the member added last
/// first. A component belongs to at most one collection.
class ConnectableCollection
{
public:
    ConnectableCollection() = default;
    ConnectableCollection(const ConnectableCollection&) = delete;
    ConnectableCollection& operator=(const ConnectableCollection&) = delete;
    /// Deletes every member, the member added last first.
    ~ConnectableCollection();

    /// Takes ownership of member and puts it first; null is ignored. Should the node not be
    /// allocated, member is deleted and std::bad_alloc propagates.
    void add(Connectable* member);
    /// add, answering member with its own type: `stage = members.adopt(new Stage())`.
    template <typename T>
    T* adopt(T* member)
    {
        add(member);
        return member;
    }

    /// init of every member, last added first.
    void init();
    /// finish of every member, last added first.
    void finish();
    /// setProperty of every member, last added first.
    void setProperty(const char* key, void* value);

private:
    std::forward_list<std::unique_ptr<Connectable>> members;
};
}

#endif
