// The property types of the query forms and what each asks of the checker.
#ifndef QUORVA_VERIFIER_PROPERTY_TYPE_H
#define QUORVA_VERIFIER_PROPERTY_TYPE_H

/// The property types of the query forms A[], E<>, E[], A<>, -->, A[]*, E<>*, A[]+ and E<>+.
enum PropertyType : int
{
    invariantProperty = 0,
    reachabilityProperty = 1,
    alwaysPathProperty = 2,
    eventuallyProperty = 3,
    leadsToProperty = 4,
    robustInvariantProperty = 5,
    robustReachabilityProperty = 6,
    driftInvariantProperty = 7,
    driftReachabilityProperty = 8,
};

/// Whether the checker of type searches for a counter-example (its verdict is reversed).
inline bool searchesCounterExample(int type)
{
    return type == invariantProperty || type == eventuallyProperty || type == leadsToProperty ||
           type == robustInvariantProperty || type == driftInvariantProperty;
}

/// Whether type is decided by the reachability search.
inline bool isReachabilityType(int type)
{
    return type == invariantProperty || type == reachabilityProperty || type == driftInvariantProperty ||
           type == driftReachabilityProperty;
}

/// Whether type searches with zones widened for clock drift.
inline bool isDriftType(int type)
{
    return type == driftInvariantProperty || type == driftReachabilityProperty;
}

/// Whether type is decided by the robust search.
inline bool isRobustType(int type)
{
    return type == robustInvariantProperty || type == robustReachabilityProperty;
}

#endif
