// The p --> q checker: a reachability search for p-states, each the start of an E[] not q search.
#include "verifier/leads_to_checker.h"

#include "pipeline/property_keys.h"
#include "runtime/exceptions.h"
#include "runtime/logic_expressions.h"
#include "verifier/liveness_checker.h"

LeadsToChecker::LeadsToChecker(pipeline::Filter<Successor, Successor>* reachability,
                               FilterConfiguration* configuration)
    : reachability(reachability), liveness(makeLivenessChecker(configuration))
{
    // Only liveness joins members, so member calls reach it; reachability is not owned and is
    // driven by its own calls.
    members.add(liveness);
}

void LeadsToChecker::setProperty(const char* key, void* value)
{
    if (key != pipeline::expressionKey) {
        reachability->setProperty(key, value);
        members.setProperty(key, value);
        return;
    }
    const auto* property = dynamic_cast<const LogicExpression*>(pipeline::expressionKey.unwrap(value));
    if (property == nullptr || !property->isDisjunction()) throw Bug("A leads-to property must be p or q");
    // The left operand is p and the right one is q, so p goes to the reachability search.
    pipeline::sendProperty(*reachability, pipeline::expressionKey, property->getLeft().get());
    const Counted<Expression> notQ = property->getRight()->negate();
    pipeline::sendProperty(*liveness, pipeline::expressionKey, notQ.get());
}

void LeadsToChecker::init()
{
    // Each p-state that the reachability search passes on starts an inner E[] not q search, whose
    // witness pairs go straight to this checker's output; next must be connected before init.
    reachability->connect(liveness);
    liveness->connect(next);
    reachability->init();
    members.init();
}

bool LeadsToChecker::put(Successor* initial) { return reachability->put(initial); }

void LeadsToChecker::finish()
{
    // Reachability finishes first, then the liveness checker, which clears its passed list.
    reachability->finish();
    members.finish();
}

LeadsToChecker* makeLeadsToChecker(pipeline::Filter<Successor, Successor>* reachability,
                                   FilterConfiguration* configuration)
{
    return new LeadsToChecker(reachability, configuration);
}
