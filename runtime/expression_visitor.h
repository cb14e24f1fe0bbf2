// The visitor of runtime expressions.
#ifndef QUORVA_RUNTIME_EXPRESSION_VISITOR_H
#define QUORVA_RUNTIME_EXPRESSION_VISITOR_H

class AndExpr;
class ClockExpr;
class CommaExpression;
class Constant;
class DeadlockExpr;
class NotDeadlockExpr;
class NotExpression;
class OrExpr;
class Product;

/// Receives the expressions that Expression::accept walks over; every operation does nothing
/// by default. Variables and compiled programs call no operation.
class ExpressionVisitor
{
public:
    /// One operation per visited class; each receives the visited expression.
    virtual ~ExpressionVisitor() = default;
    virtual void visitProduct(const Product&) {}
    virtual void visitCommaExpression(const CommaExpression&) {}
    virtual void visitConstant(const Constant&) {}
    virtual void visitNotExpression(const NotExpression&) {}
    virtual void visitDeadlockExpr(const DeadlockExpr&) {}
    virtual void visitNotDeadlockExpr(const NotDeadlockExpr&) {}
    virtual void visitClockExpr(const ClockExpr&) {}
    virtual void visitAndExpr(const AndExpr&) {}
    virtual void visitOrExpr(const OrExpr&) {}
};

#endif
