// The visitor of the runtime model and the base of the elements it visits.
#ifndef QUORVA_RUNTIME_MODEL_VISITOR_H
#define QUORVA_RUNTIME_MODEL_VISITOR_H

class Edge;
class Location;
class Process;
class System;

/// Receives the elements of the runtime model; every operation does nothing by default.
class ModelVisitor
{
public:
    /// One operation per element kind; each receives the visited element.
    virtual ~ModelVisitor() = default;
    virtual void visitSystem(System*) {}
    virtual void visitProcess(Process*) {}
    virtual void visitLocation(Location*) {}
    virtual void visitEdge(Edge*) {}
};

/// An element of the runtime model (system, process, location, edge) that a ModelVisitor walks
/// depth first, children before the element itself.
class ModelElement
{
public:
    /// Destroyed through the derived class.
    virtual ~ModelElement() = default;
    /// Lets the visitor see this element's children, then this element.
    virtual void accept(ModelVisitor& visitor) = 0;
};

#endif
