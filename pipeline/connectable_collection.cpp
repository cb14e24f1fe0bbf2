// The owned members of a compound component and the broadcast of the life cycle to them.
#include "pipeline/connectable_collection.h"

#include <utility>

namespace pipeline {
ConnectableCollection::~ConnectableCollection()
{
    // Explicitly from the head, so members go in a fixed order: the one added last first.
    while (!members.empty()) members.pop_front();
}

void ConnectableCollection::add(Connectable* member)
{
    if (member == nullptr) return;
    std::unique_ptr<Connectable> owned(member);
    members.push_front(std::move(owned));
}

void ConnectableCollection::init()
{
    for (auto& member : members) member->init();
}

void ConnectableCollection::finish()
{
    for (auto& member : members) member->finish();
}

void ConnectableCollection::setProperty(const char* key, void* value)
{
    for (auto& member : members) member->setProperty(key, value);
}
}
