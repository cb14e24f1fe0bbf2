// Recursive questions about types answered once for each shared struct node.

#ifndef QUORVA_LANG_CORE_TYPE_MEMO_H
#define QUORVA_LANG_CORE_TYPE_MEMO_H

#include "lang/core/type.h"

#include <cstdint>
#include <map>

namespace VELK {
/// Remembers one answer per type node (or per Key made of nodes) for the nodes that are (or
/// wrap) a struct. Those are the only nodes through which a type reaches one node along many
/// paths: after typedef struct { t a; t b; } u, nested n levels deep, the innermost type is
/// reached 2^n ways, so a recursive walk must answer each of them once. A walk remembers
/// nothing until it has asked about more nodes than small types have, so that the walks over
/// ordinary types allocate nothing. The memo holds a share of every node it remembers, so no
/// other node can take its place in memory.
template <typename Answer, typename Key = type_t>
class TypeMemo
{
public:
    /// Whether to look up and remember the answer for node, the next node of the walk.
    bool remembers(const type_t& node) { return ++asked > smallWalk && node.isKind(TypeKind::STRUCT); }

    /// The answer remembered for key, or null.
    const Answer* find(const Key& key) const
    {
        const auto found = answers.find(key);
        return found == answers.end() ? nullptr : &found->second;
    }

    /// Remembers the answer for key.
    void remember(const Key& key, const Answer& answer) { answers.emplace(key, answer); }

private:
    static constexpr uint32_t smallWalk = 64;
    uint32_t asked{0};
    std::map<Key, Answer> answers;
};

/// Evaluates a recursive predicate on type. rule(node, ask) answers for one node and calls
/// ask(child) for the answers of the nodes below it; ask answers each shared struct node
/// once (TypeMemo), so the walk takes time linear in the number of distinct nodes.
template <typename Rule>
bool decideOnSharedType(const type_t& type, Rule rule)
{
    struct Ask
    {
        TypeMemo<bool> memo;
        Rule& rule;

        bool operator()(const type_t& node)
        {
            if (!memo.remembers(node)) {
                return rule(node, *this);
            }
            if (const bool* known = memo.find(node)) {
                return *known;
            }
            const bool answer = rule(node, *this);
            memo.remember(node, answer);
            return answer;
        }
    };
    Ask ask{TypeMemo<bool>(), rule};
    return ask(type);
}
}

#endif
