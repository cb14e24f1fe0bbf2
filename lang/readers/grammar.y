/* The grammar of the model language: whole models and their fragments in the new and the old
 * syntax, and query texts. The start token handed out by the scanner selects what is read.
 * The parser builds nothing itself; every production that means something is reported to the
 * installed ParserBuilder, after setting the source range of the production's text. */

%require "3.6"
%define api.prefix {velk_}
%define api.value.type {VELK::ParserValue}
%define api.location.type {VELK::SourceRange}
%define parse.error custom
%locations
/* Two shift-reduce conflicts, both settled by shifting: "A" followed by "[" starts the until
 * form rather than indexing a variable named A, and an "else" belongs to the nearest "if". */
%expect 2

%code requires {
#include "lang/readers/parser_value.h"
#include "lang/readers/source_range.h"
}

%code provides {
/// Parses the current scanner input with the builder, syntax mask and start token of the
/// shared parse state. Answers 0 when the input was accepted, 1 when the parser gave up after
/// a syntax error, 2 when the stack limit was reached.
int velk_parse(void);
}

%code {
#include "lang/readers/grammar_actions.h"

// The stacks never grow beyond 200 entries (compiled as C++ the skeleton never relocates
// them): deep nesting ends with "memory exhausted".
#define YYINITDEPTH 200
#define YYMAXDEPTH 200

#define YYLLOC_DEFAULT(Current, Rhs, N)                              \
    do {                                                             \
        if (N) {                                                     \
            (Current).start = YYRHSLOC(Rhs, 1).start;                \
            (Current).end = YYRHSLOC(Rhs, N).end;                    \
        } else {                                                     \
            (Current).start = (Current).end = YYRHSLOC(Rhs, 0).end;  \
        }                                                            \
    } while (0)

int velk_lex(void);
static void velk_error(const char* message);

// Sets the range [first, last] of the production and makes a guarded builder call.
#define CALL(first, last, call)                                      \
    do {                                                             \
        VELK::setActionRange((first).start, (last).end);             \
        try {                                                        \
            VELK::actionBuilder()->call;                             \
        } catch (const VELK::TypeException& e) {                     \
            VELK::reportActionError(e);                              \
        }                                                            \
    } while (0)

// A guarded builder call at the current range.
#define CALL_HERE(call)                                              \
    do {                                                             \
        try {                                                        \
            VELK::actionBuilder()->call;                             \
        } catch (const VELK::TypeException& e) {                     \
            VELK::reportActionError(e);                              \
        }                                                            \
    } while (0)

using VELK::Construct;

// The empty range of an else-less if's missing else part.
static const VELK::SourceRange noRange = {0, -1};

// The range from the end of symbol a to the end of symbol b: a construct whose text starts
// right after a, such as the contents of braces.
#define AFTER(a, b) (VELK::SourceRange{(a).end, (b).end})
}

/* The start token, and with it whatever is reported before any text is read (an empty text's
 * syntax error), takes the empty range at the start of the text. Every parse begins with no
 * construct open on the builder. */
%initial-action {
    @$ = VELK::textStart();
    VELK::clearConstructs();
}

/* The heads below begin a construct on the builder (a function, a block, a loop, a template,
 * an edge, an instantiation, a quantifier, a state-set query). When recovery from a syntax
 * error, or giving up, drops a head from the stack, its construct is ended on the builder
 * there, so that the builder's blocks and scopes stay in step with the parse: a block left
 * open by "void f(){for(j:int){{int;}}}" made the loop's end take the wrong statement. */
%destructor { VELK::abandonConstruct($$.number, @$); }
    FunctionHead BlockHead IterationHead ProcessHead OldProcessHead EdgeHead OldEdgeHead
    ShorthandEdgeHead OldShorthandEdgeHead InstantiationHead ForAllHead ExistsHead
    StateQueryHead

/* The token symbols, in the order in which syntax errors list the expected ones. */
%token T_ASSIGNMENT T_ASSPLUS T_ASSMINUS T_ASSMULT T_ASSDIV T_ASSMOD T_ASSOR T_ASSAND
%token T_ASSXOR T_ASSLSHIFT T_ASSRSHIFT T_EXCLAM T_INCREMENT T_DECREMENT
%token T_PLUS T_MINUS T_MULT T_DIV T_INF T_SUP T_MOD T_OR T_XOR T_LSHIFT T_RSHIFT
%token T_BOOL_AND T_BOOL_OR T_KW_AND T_KW_OR T_KW_IMPLY T_KW_NOT T_FORALL T_EXISTS
%token T_LT T_LEQ T_EQ T_NEQ T_GEQ T_GT
%token T_FOR T_WHILE T_DO T_BREAK T_CONTINUE T_SWITCH T_IF T_ELSE T_CASE T_DEFAULT
%token T_RETURN T_ASSERT T_PRIORITY T_TYPEDEF T_STRUCT T_CONST T_OLDCONST T_URGENT
%token T_BROADCAST T_TRUE T_FALSE T_META T_SYSTEM T_PROCESS T_STATE T_COMMIT T_INIT
%token T_TRANS T_SELECT T_GUARD T_SYNC T_ASSIGN T_BEFORE T_AFTER T_PROGRESS
%token T_ARROW T_UNCONTROL_ARROW T_DEADLOCK T_EF T_EG T_AF T_AG T_LEADSTO T_RESULTSET
%token T_EF2 T_EG2 T_AF2 T_AG2 T_EF_PLUS T_AG_PLUS T_EF_MULT T_AG_MULT
%token T_CONTROL T_MIN_START T_MAX_START T_CONTROL_T T_ERROR
%token T_ID T_TYPENAME T_NAT
%token T_BOOL T_INT T_CHAN T_CLOCK T_VOID T_SCALAR
%token T_NEW T_NEW_DECLARATION T_NEW_LOCAL_DECL T_NEW_INST T_NEW_SYSTEM T_NEW_PARAMETERS
%token T_NEW_INVARIANT T_NEW_GUARD T_NEW_SYNC T_NEW_ASSIGN T_NEW_SELECT
%token T_OLD T_OLD_DECLARATION T_OLD_LOCAL_DECL T_OLD_INST T_OLD_PARAMETERS
%token T_OLD_INVARIANT T_OLD_GUARD T_OLD_ASSIGN
%token T_PROPERTY T_EXPRESSION T_EXPRESSION_LIST T_XTA_PROCESS
%token 'A' 'U' 'W' '?' ':' '&'
%token T_MAX T_MIN UOPERATOR
%token '(' ')' '[' ']' '.' '\'' ';' ',' '{' '}' '\n'

/* Operator precedence, lowest first. */
%left T_LEADSTO
%right T_EF T_EG T_AF T_AG T_EF2 T_EG2 T_AF2 T_AG2 T_EF_PLUS T_AG_PLUS T_EF_MULT T_AG_MULT T_FORALL T_EXISTS
%left T_KW_IMPLY T_KW_OR
%left T_KW_AND
%right T_KW_NOT
%right T_ASSIGNMENT T_ASSPLUS T_ASSMINUS T_ASSMULT T_ASSDIV T_ASSMOD T_ASSOR T_ASSAND T_ASSXOR T_ASSLSHIFT T_ASSRSHIFT
%right '?' ':'
%left T_BOOL_OR
%left T_BOOL_AND
%left T_OR
%left T_XOR
%left '&'
%left T_EQ T_NEQ
%left T_LT T_LEQ T_GEQ T_GT
%left T_MIN T_MAX
%left T_LSHIFT T_RSHIFT
%left T_PLUS T_MINUS
%left T_MULT T_DIV T_MOD
%right UOPERATOR
%left T_INCREMENT T_DECREMENT '(' ')' '[' ']' '.' '\''

%start Quorva

%%

Quorva:
      T_NEW XTA                         { CALL(@2, @2, done()); }
    | T_NEW_DECLARATION Declarations
    | T_NEW_LOCAL_DECL ProcLocalDeclList
    | T_NEW_INST Declarations
    | T_NEW_SYSTEM XTA
    | T_NEW_PARAMETERS ParameterList
    | T_NEW_INVARIANT Expression
    | T_NEW_SELECT SelectList
    | T_NEW_GUARD Expression            { CALL(@2, @2, procGuard()); }
    | T_NEW_SYNC SyncExpr
    | T_NEW_ASSIGN ExprList             { CALL(@2, @2, procUpdate()); }
    | T_OLD OldXTA                      { CALL(@2, @2, done()); }
    | T_OLD_DECLARATION OldDeclaration
    | T_OLD_LOCAL_DECL OldVarDeclList
    | T_OLD_INST Instantiations
    | T_OLD_PARAMETERS OldProcParamList
    | T_OLD_INVARIANT OldInvariant
    | T_OLD_GUARD OldGuardList          { CALL(@2, @2, procGuard()); }
    | T_OLD_ASSIGN ExprList             { CALL(@2, @2, procUpdate()); }
    | T_PROPERTY PropertyList
    | T_EXPRESSION Expression
    | T_EXPRESSION_LIST ExprList
    | T_XTA_PROCESS ProcDecl
    ;

XTA:
      Declarations System
    ;

Instantiations:
      %empty
    | Instantiations Instantiation
    | error ';'
    ;

Instantiation:
      InstantiationHead ArgList ')' ';'
          { const VELK::OpenConstruct instance = VELK::endConstruct($1.number);
            CALL(@1, @4, instantiationEnd(instance.first.name, instance.number,
                                          instance.second.name, $2.number)); }
    ;

InstantiationHead:
      NonTypeId OptionalInstanceParameterList T_ASSIGNMENT NonTypeId '('
          { CALL(@1, @4, instantiationBegin($1.name, $2.number, $4.name));
            $$.number = VELK::beginConstruct(Construct::INSTANTIATION, $1.name,
                                              $4.name, $2.number); }
    ;

OptionalInstanceParameterList:
      %empty                            { $$.number = 0; }
    | '(' ')'                           { $$.number = 0; }
    | '(' ParameterList ')'             { $$.number = $2.number; }
    ;

System:
      SysDecl Progress
    ;

PriorityDecl:
      T_CHAN T_PRIORITY ChannelList ';'
    | T_CHAN T_PRIORITY error ';'
    ;

ChannelList:
      ChanElement                       { CALL(@1, @1, beginChanPriority()); }
    | ChannelList ',' ChanElement       { CALL(@1, @3, addChanPriority(',')); }
    | ChannelList T_LT ChanElement      { CALL(@1, @3, addChanPriority('<')); }
    ;

ChanElement:
      ChanExpression
    | T_DEFAULT                         { CALL(@1, @1, defaultChanPriority()); }
    ;

ChanExpression:
      NonTypeId                         { CALL(@1, @1, exprId($1.name)); }
    | ChanExpression '[' Expression ']' { CALL(@1, @4, exprArray()); }
    ;

SysDecl:
      T_SYSTEM ProcessList ';'
    | T_SYSTEM error ';'
    ;

ProcessList:
      NonTypeId                         { CALL(@1, @1, process($1.name)); }
    | ProcessList ',' NonTypeId         { CALL(@3, @3, process($3.name)); }
    | ProcessList ProcLessThan NonTypeId { CALL(@3, @3, process($3.name)); }
    ;

ProcLessThan:
      T_LT                              { CALL(@1, @1, incProcPriority()); }
    ;

Progress:
      %empty
    | T_PROGRESS '{' ProgressMeasureList '}'
    ;

ProgressMeasureList:
      %empty
    | ProgressMeasureList Expression ':' Expression ';'
                                        { CALL(@2, @4, declProgress(true)); }
    | ProgressMeasureList Expression ';' { CALL(@2, @2, declProgress(false)); }
    ;

BeforeUpdateDecl:
      T_BEFORE '{' ExprList '}'         { CALL(@3, @3, beforeUpdate()); }
    ;

AfterUpdateDecl:
      T_AFTER '{' ExprList '}'          { CALL(@3, @3, afterUpdate()); }
    ;

/* Declarations, types and variables. */

Declarations:
      %empty
    | Declarations FunctionDecl
    | Declarations VariableDecl
    | Declarations TypeDecl
    | Declarations ProcDecl
    | Declarations BeforeUpdateDecl
    | Declarations AfterUpdateDecl
    | Declarations Instantiation
    | Declarations PriorityDecl
    | error ';'
    ;

FunctionDecl:
      FunctionHead BlockLocalDeclList StatementList '}'
          { VELK::endConstruct($1.number); CALL(@4, @4, declFuncEnd()); }
    ;

FunctionHead:
      Type Id OptionalParameterList '{'
          { CALL(@1, @2, declFuncBegin($2.name));
            $$.number = VELK::beginConstruct(Construct::FUNCTION); }
    ;

OptionalParameterList:
      '(' ')'
    | '(' ParameterList ')'
    | '(' error ')'
    ;

ParameterList:
      Parameter                         { $$.number = 1; }
    | ParameterList ',' Parameter       { $$.number = $1.number + 1; }
    ;

Parameter:
      Type '&' NonTypeId ArrayDecl      { CALL(@1, @4, declParameter($3.name, true)); }
    | Type NonTypeId ArrayDecl          { CALL(@1, @3, declParameter($2.name, false)); }
    ;

VariableDecl:
      Type DeclIdList ';'               { CALL(@1, @3, typePop()); }
    ;

DeclIdList:
      DeclId
    | DeclIdList ',' DeclId
    ;

DeclId:
      Id                                { CALL(@1, @1, typeDuplicate()); }
      ArrayDecl VarInit                 { CALL(@1, @4, declVar($1.name, $4.number)); }
    ;

VarInit:
      %empty                            { $$.number = 0; }
    | T_ASSIGNMENT Initializer          { $$.number = 1; }
    ;

Initializer:
      Expression
    | '{' FieldInitList '}'             { CALL(@1, @3, declInitialieserList($2.number)); }
    ;

FieldInitList:
      FieldInit                         { $$.number = 1; }
    | FieldInitList ',' FieldInit       { $$.number = $1.number + 1; }
    ;

FieldInit:
      Id ':' Initializer                { CALL(@1, @3, declFieldInit($1.name)); }
    | Initializer                       { CALL(@1, @1, declFieldInit("")); }
    ;

/* The value before each ArrayDecl2 ($0 in its rules) is the number of index types that the
 * "[" type "]" dimensions to its left in the same declarator have left on the type stack. It
 * is carried along the declarator rather than kept in one counter, because a struct inside an
 * index type has declarators of its own: with one counter, "int a[int[0,1]][struct{int b[3];}]"
 * restarted it and the first dimension asked for an element type below the stack. */
ArrayDecl:
                                        { $$.number = 0; }
      ArrayDecl2
    ;

ArrayDecl2:
      %empty
    | '[' Expression ']'                { $$.number = $0.number; }
      ArrayDecl2                        { CALL(@1, @3, typeArrayOfSize($0.number)); }
    | '[' Type ']'                      { $$.number = $0.number + 1; }
      ArrayDecl2                        { CALL(@1, @3, typeArrayOfType($4.number)); }
    | '[' error ']'                     { $$.number = $0.number; }
      ArrayDecl2
    ;

TypeDecl:
      T_TYPEDEF Type TypeIdList ';'     { CALL(@1, @4, typePop()); }
    | T_TYPEDEF error ';'
    ;

TypeIdList:
      TypeId
    | TypeIdList ',' TypeId
    ;

TypeId:
      Id                                { CALL(@1, @1, typeDuplicate()); }
      ArrayDecl                         { CALL(@1, @3, declTypeDef($1.name)); }
    ;

Type:
      T_TYPENAME                        { CALL(@1, @1, typeName(0, $1.name)); }
    | TypePrefix T_TYPENAME             { CALL(@1, @2, typeName($1.number, $2.name)); }
    | T_STRUCT '{' FieldDeclList '}'    { CALL(@1, @4, typeStruct(0, $3.number)); }
    | TypePrefix T_STRUCT '{' FieldDeclList '}'
                                        { CALL(@1, @5, typeStruct($1.number, $4.number)); }
    | T_STRUCT '{' error '}'            { CALL(@1, @4, typeStruct(0, 0)); }
    | TypePrefix T_STRUCT '{' error '}' { CALL(@1, @5, typeStruct(0, 0)); }
    | T_BOOL                            { CALL(@1, @1, typeBool(0)); }
    | TypePrefix T_BOOL                 { CALL(@1, @2, typeBool($1.number)); }
    | T_INT                             { CALL(@1, @1, typeInt(0)); }
    | TypePrefix T_INT                  { CALL(@1, @2, typeInt($1.number)); }
    | T_INT '[' Expression ',' Expression ']'
                                        { CALL(@1, @6, typeBoundedInt(0)); }
    | TypePrefix T_INT '[' Expression ',' Expression ']'
                                        { CALL(@1, @7, typeBoundedInt($1.number)); }
    | T_CHAN                            { CALL(@1, @1, typeChannel(0)); }
    | TypePrefix T_CHAN                 { CALL(@1, @2, typeChannel($1.number)); }
    | T_CLOCK                           { CALL(@1, @1, typeClock()); }
    | T_VOID                            { CALL(@1, @1, typeVoid()); }
    | T_SCALAR '[' Expression ']'       { CALL(@1, @4, typeScalar(0)); }
    | TypePrefix T_SCALAR '[' Expression ']'
                                        { CALL(@1, @5, typeScalar($1.number)); }
    ;

Id:
      NonTypeId
    | T_TYPENAME
    ;

NonTypeId:
      T_ID
    | 'A'                               { VELK::setName($$, "A"); }
    | 'U'                               { VELK::setName($$, "U"); }
    | 'W'                               { VELK::setName($$, "W"); }
    | T_INF                             { VELK::setName($$, "inf"); }
    | T_SUP                             { VELK::setName($$, "sup"); }
    ;

FieldDeclList:
      FieldDecl
    | FieldDeclList FieldDecl           { $$.number = $1.number + $2.number; }
    ;

FieldDecl:
      Type FieldDeclIdList ';'          { $$.number = $2.number; CALL(@1, @3, typePop()); }
    ;

FieldDeclIdList:
      FieldDeclId                       { $$.number = 1; }
    | FieldDeclIdList ',' FieldDeclId   { $$.number = $1.number + 1; }
    ;

FieldDeclId:
      Id                                { CALL(@1, @1, typeDuplicate()); }
      ArrayDecl                         { CALL(@1, @3, structField($1.name)); }
    ;

TypePrefix:
      T_URGENT                          { $$.number = 2; }
    | T_BROADCAST                       { $$.number = 4; }
    | T_URGENT T_BROADCAST              { $$.number = 6; }
    | T_CONST                           { $$.number = 1; }
    | T_META                            { $$.number = 8; }
    ;

/* Processes in the new syntax. */

ProcDecl:
      ProcessHead ProcBody '}'
          { VELK::endConstruct($1.number); CALL(@2, @3, procEnd()); }
    ;

ProcessHead:
      T_PROCESS Id OptionalParameterList '{'
          { CALL(@1, @4, procBegin($2.name));
            $$.number = VELK::beginConstruct(Construct::PROCESS); }
    ;

ProcBody:
      ProcLocalDeclList States LocFlags Init Transitions
    ;

ProcLocalDeclList:
      %empty
    | ProcLocalDeclList FunctionDecl
    | ProcLocalDeclList VariableDecl
    | ProcLocalDeclList TypeDecl
    ;

States:
      T_STATE StateDeclList ';'
    | error ';'
    ;

StateDeclList:
      StateDecl
    | StateDeclList ',' StateDecl
    ;

StateDecl:
      NonTypeId                         { CALL(@1, @1, procState($1.name, false)); }
    | NonTypeId '{' Expression '}'      { CALL(@1, @4, procState($1.name, true)); }
    | NonTypeId '{' error '}'           { CALL(@1, @4, procState($1.name, false)); }
    ;

Init:
      T_INIT NonTypeId ';'              { CALL(@1, @3, procStateInit($2.name)); }
    | error ';'
    ;

Transitions:
      %empty
    | T_TRANS TransitionList ';'
    | T_TRANS error ';'
    ;

TransitionList:
      Transition
    | TransitionList ',' TransitionOpt
    ;

Transition:
      EdgeHead Select Guard Sync Assign '}'
          { const VELK::OpenConstruct edge = VELK::endConstruct($1.number);
            VELK::setPreviousSource(edge.first.name);
            CALL(@1, @6, procEdgeEnd(edge.first.name, edge.second.name)); }
    ;

TransitionOpt:
      ShorthandEdgeHead Select Guard Sync Assign '}'
          { const VELK::OpenConstruct edge = VELK::endConstruct($1.number);
            CALL(@1, @6, procEdgeEnd(edge.first.name, edge.second.name)); }
    | Transition
    ;

EdgeHead:
      NonTypeId T_ARROW NonTypeId '{'
          { CALL(@1, @3, procEdgeBegin($1.name, $3.name, true));
            $$.number = VELK::beginConstruct(Construct::EDGE, $1.name, $3.name); }
    | NonTypeId T_UNCONTROL_ARROW NonTypeId '{'
          { CALL(@1, @3, procEdgeBegin($1.name, $3.name, false));
            $$.number = VELK::beginConstruct(Construct::EDGE, $1.name, $3.name); }
    ;

/* A transition that omits its source: it leaves from the source of the last complete one. */
ShorthandEdgeHead:
      T_ARROW NonTypeId '{'
          { CALL(@1, @2, procEdgeBegin(VELK::previousSource(), $2.name, true));
            $$.number =
                VELK::beginConstruct(Construct::EDGE, VELK::previousSource(), $2.name); }
    | T_UNCONTROL_ARROW NonTypeId '{'
          { CALL(@1, @2, procEdgeBegin(VELK::previousSource(), $2.name, false));
            $$.number =
                VELK::beginConstruct(Construct::EDGE, VELK::previousSource(), $2.name); }
    ;

Select:
      %empty
    | T_SELECT SelectList ';'
    ;

SelectList:
      Id ':' Type                       { CALL(@1, @3, procSelect($1.name)); }
    | SelectList ',' Id ':' Type        { CALL(@3, @5, procSelect($3.name)); }
    ;

Guard:
      %empty
    | T_GUARD Expression ';'            { CALL(@2, @2, procGuard()); }
    | T_GUARD Expression error ';'      { CALL(@2, @3, procGuard()); }
    | T_GUARD error ';'
    ;

Sync:
      %empty
    | T_SYNC SyncExpr ';'
    | T_SYNC error ';'
    ;

SyncExpr:
      Expression T_EXCLAM               { CALL(@1, @2, procSync(1)); }
    | Expression error T_EXCLAM         { CALL(@1, @2, procSync(1)); }
    | Expression '?'                    { CALL(@1, @2, procSync(0)); }
    | Expression error '?'              { CALL(@1, @2, procSync(0)); }
    ;

Assign:
      %empty
    | T_ASSIGN ExprList ';'             { CALL(@2, @2, procUpdate()); }
    | T_ASSIGN error ';'
    ;

LocFlags:
      %empty
    | LocFlags Commit
    | LocFlags Urgent
    ;

Commit:
      T_COMMIT CStateList ';'
    | T_COMMIT error ';'
    ;

Urgent:
      T_URGENT UStateList ';'
    | T_URGENT error ';'
    ;

CStateList:
      NonTypeId                         { CALL(@1, @1, procStateCommit($1.name)); }
    | CStateList ',' NonTypeId          { CALL(@1, @3, procStateCommit($3.name)); }
    ;

UStateList:
      NonTypeId                         { CALL(@1, @1, procStateUrgent($1.name)); }
    | UStateList ',' NonTypeId          { CALL(@1, @3, procStateUrgent($3.name)); }
    ;

/* Blocks and statements. */

Block:
      BlockHead BlockLocalDeclList StatementList '}'
          { VELK::endConstruct($1.number); CALL(AFTER(@1, @1), @3, blockEnd()); }
    ;

BlockHead:
      '{'
          { CALL(@1, @1, blockBegin());
            $$.number = VELK::beginConstruct(Construct::BLOCK); }
    ;

BlockLocalDeclList:
      %empty
    | BlockLocalDeclList VariableDecl
    | BlockLocalDeclList TypeDecl
    ;

StatementList:
      %empty
    | StatementList Statement
    | StatementList error ';'
    ;

Statement:
      Block
    | ';'                               { CALL(@1, @1, emptyStatement()); }
    | Expression ';'                    { CALL(@1, @2, exprStatement()); }
    | T_FOR '(' ExprList ';' ExprList ';' ExprList ')'
          { CALL(@1, @8, forBegin()); }
      Statement
          { CALL(@9, @9, forEnd()); }
    | IterationHead Statement
          { const VELK::OpenConstruct loop = VELK::endConstruct($1.number);
            CALL(AFTER(@1, @1), AFTER(@1, @1), iterationEnd(loop.first.name)); }
    | T_FOR '(' error ')' Statement
    | T_WHILE '('
          { CALL(@1, @2, whileBegin()); }
      ExprList ')' Statement
          { CALL(@3, @4, whileEnd()); }
    | T_WHILE '(' error ')' Statement
    | T_DO
          { CALL(@1, @1, doWhileBegin()); }
      Statement T_WHILE '(' ExprList ')' ';'
          { CALL(@2, @7, doWhileEnd()); }
    | T_IF '('
          { CALL(@1, @2, ifBegin()); }
      ExprList ')' Statement ElsePart
    | T_BREAK ';'                       { CALL(@1, @2, breakStatement()); }
    | T_CONTINUE ';'                    { CALL(@1, @2, continueStatement()); }
    | T_SWITCH '(' ExprList ')'
          { CALL(@1, @4, switchStatement()); }
      '{' SwitchCaseList '}'
          { CALL(@5, @7, switchEnd()); }
    | T_RETURN Expression ';'           { CALL(@1, @3, returnStatement(true)); }
    | T_RETURN ';'                      { CALL(@1, @2, returnStatement(false)); }
    | T_ASSERT Expression ';'           { CALL(@1, @2, assertStatement()); }
    ;

IterationHead:
      T_FOR '(' Id ':' Type ')'
          { CALL(@1, @6, iterationBegin($3.name));
            $$.number = VELK::beginConstruct(Construct::ITERATION, $3.name); }
    ;

ElsePart:
      %empty                            { CALL(noRange, noRange, ifEnd(false)); }
    | T_ELSE                            { CALL(@1, @1, ifElse()); }
      Statement                         { CALL(@2, @2, ifEnd(true)); }
    ;

SwitchCaseList:
      SwitchCase
    | SwitchCaseList SwitchCase
    ;

SwitchCase:
      T_CASE Expression ':'             { CALL(@1, @3, caseBegin()); }
      StatementList                     { CALL(@4, @4, caseEnd()); }
    | T_CASE error ':'                  { CALL(@1, @3, caseBegin()); }
      StatementList                     { CALL(@4, @4, caseEnd()); }
    | T_DEFAULT ':'                     { CALL(@1, @2, defaultBegin()); }
      StatementList                     { CALL(@3, @3, defaultEnd()); }
    | T_DEFAULT error ':'               { CALL(@1, @3, defaultBegin()); }
      StatementList                     { CALL(@4, @4, defaultEnd()); }
    ;

/* Expressions. */

ExprList:
      Expression
    | ExprList ',' Expression           { CALL(@1, @3, exprComma()); }
    ;

Expression:
      T_FALSE                           { CALL(@1, @1, exprFalse()); }
    | T_TRUE                            { CALL(@1, @1, exprTrue()); }
    | T_NAT                             { CALL(@1, @1, exprNar($1.number)); }
    | NonTypeId                         { CALL(@1, @1, exprId($1.name)); }
    | Expression '(' CallBegin ArgList ')'
                                        { CALL(@1, @5, exprCallEnd($4.number)); }
    | Expression '(' CallBegin error ')'
                                        { CALL(@1, @5, exprCallEnd(0)); }
    | Expression '[' Expression ']'     { CALL(@1, @4, exprArray()); }
    | Expression '[' error ']'          { CALL(@1, @4, exprFalse()); }
    | '(' Expression ')'
    | '(' error ')'                     { CALL(@1, @3, exprFalse()); }
    | Expression T_INCREMENT            { CALL(@1, @2, exprPostIncrement()); }
    | T_INCREMENT Expression %prec UOPERATOR
                                        { CALL(@1, @2, exprPreIncrement()); }
    | Expression T_DECREMENT            { CALL(@1, @2, exprPostDecrement()); }
    | T_DECREMENT Expression %prec UOPERATOR
                                        { CALL(@1, @2, exprPreDecrement()); }
    | UnaryOp Expression %prec UOPERATOR
                                        {
                                            // "-2147483648" is the smallest int as written:
                                            // (-2147483647) - 1, since the literal saturated.
                                            CALL(@1, @2, exprUnary($1.number));
                                            if ($1.number == 1 && VELK::isIntMinMagnitude(@2)) {
                                                CALL(@1, @2, exprNar(1));
                                                CALL(@1, @2, exprBinary(1));
                                            }
                                        }
    | Expression T_LT Expression        { CALL(@1, @3, exprBinary(20)); }
    | Expression T_LEQ Expression       { CALL(@1, @3, exprBinary(21)); }
    | Expression T_EQ Expression        { CALL(@1, @3, exprBinary(22)); }
    | Expression T_NEQ Expression       { CALL(@1, @3, exprBinary(23)); }
    | Expression T_GT Expression        { CALL(@1, @3, exprBinary(25)); }
    | Expression T_GEQ Expression       { CALL(@1, @3, exprBinary(24)); }
    | Expression T_PLUS Expression      { CALL(@1, @3, exprBinary(0)); }
    | Expression T_MINUS Expression     { CALL(@1, @3, exprBinary(1)); }
    | Expression T_MULT Expression      { CALL(@1, @3, exprBinary(2)); }
    | Expression T_DIV Expression       { CALL(@1, @3, exprBinary(3)); }
    | Expression T_MOD Expression       { CALL(@1, @3, exprBinary(4)); }
    | Expression '&' Expression         { CALL(@1, @3, exprBinary(5)); }
    | Expression T_OR Expression        { CALL(@1, @3, exprBinary(6)); }
    | Expression T_XOR Expression       { CALL(@1, @3, exprBinary(7)); }
    | Expression T_LSHIFT Expression    { CALL(@1, @3, exprBinary(8)); }
    | Expression T_RSHIFT Expression    { CALL(@1, @3, exprBinary(9)); }
    | Expression T_BOOL_AND Expression  { CALL(@1, @3, exprBinary(10)); }
    | Expression T_BOOL_OR Expression   { CALL(@1, @3, exprBinary(11)); }
    | Expression '?' Expression ':' Expression
                                        { CALL(@1, @5, exprInlineIf()); }
    | Expression '.' NonTypeId          { CALL(@1, @3, exprDot($3.name)); }
    | Expression '\''                   { CALL(@1, @2, exprUnary(14)); }
    | T_DEADLOCK                        { CALL(@1, @1, exprDeadlock()); }
    | Expression T_KW_IMPLY             { CALL(@1, @1, exprUnary(30)); }
      Expression                        { CALL(@3, @3, exprBinary(11)); }
    | Expression T_KW_AND Expression    { CALL(@1, @3, exprBinary(10)); }
    | Expression T_KW_OR Expression     { CALL(@1, @3, exprBinary(11)); }
    | T_KW_NOT Expression               { CALL(@1, @2, exprUnary(30)); }
    | Expression T_MIN Expression       { CALL(@1, @3, exprBinary(12)); }
    | Expression T_MAX Expression       { CALL(@1, @3, exprBinary(13)); }
    | ForAllHead Expression %prec T_FORALL
          { const VELK::OpenConstruct quantifier = VELK::endConstruct($1.number);
            CALL(@1, @2, exprForAllEnd(quantifier.first.name)); }
    | ExistsHead Expression %prec T_EXISTS
          { const VELK::OpenConstruct quantifier = VELK::endConstruct($1.number);
            CALL(@1, @2, exprExistsEnd(quantifier.first.name)); }
    | Assignment
    | T_AF Expression                   { CALL(@1, @2, exprUnary(62)); }
    | T_AG Expression                   { CALL(@1, @2, exprUnary(63)); }
    | T_EF Expression                   { CALL(@1, @2, exprUnary(60)); }
    | T_EG Expression                   { CALL(@1, @2, exprUnary(61)); }
    | Expression T_LEADSTO Expression   { CALL(@1, @3, exprBinary(64)); }
    | T_AG_MULT Expression              { CALL(@1, @2, exprUnary(71)); }
    | T_EF_MULT Expression              { CALL(@1, @2, exprUnary(72)); }
    | T_AG_PLUS Expression              { CALL(@1, @2, exprUnary(74)); }
    | T_EF_PLUS Expression              { CALL(@1, @2, exprUnary(73)); }
    | T_AF2 PathExpression Expression   { CALL(@1, @3, exprBinary(69)); }
    | T_AG2 PathExpression Expression   { CALL(@1, @3, exprBinary(70)); }
    | T_EF2 PathExpression Expression   { CALL(@1, @3, exprBinary(67)); }
    | T_EG2 PathExpression Expression   { CALL(@1, @3, exprBinary(68)); }
    | 'A' '[' Expression 'U' Expression ']'
                                        { CALL(@1, @6, exprTernary(65, true)); }
    | 'A' '[' Expression 'W' Expression ']'
                                        { CALL(@1, @6, exprTernary(66, true)); }
    | 'A' '{' Expression '}' '[' Expression 'U' Expression ']'
                                        { CALL(@1, @7, exprTernary(65, false)); }
    | 'A' '{' Expression '}' '[' Expression 'W' Expression ']'
                                        { CALL(@1, @7, exprTernary(66, false)); }
    ;

ForAllHead:
      T_FORALL '(' Id ':' Type ')'
          { CALL(@1, @6, exprForAllBegin($3.name));
            $$.number = VELK::beginConstruct(Construct::FORALL, $3.name); }
    ;

ExistsHead:
      T_EXISTS '(' Id ':' Type ')'
          { CALL(@1, @6, exprExistsBegin($3.name));
            $$.number = VELK::beginConstruct(Construct::EXISTS, $3.name); }
    ;

/* One action shared by both forms of a call, so that the form that recovers from an error
 * inside the parentheses can be reached (with two separate mid-rule actions the parser could
 * never shift the error token there). Its range runs from the callee to the "(" before it. */
CallBegin:
      %empty                            { CALL(@-1, @0, exprCallBegin()); }
    ;

PathExpression:
      %empty                            { CALL_HERE(exprTrue()); }
    | '{' Expression '}'
    ;

Assignment:
      Expression AssignOp Expression %prec T_ASSIGNMENT
                                        { CALL(@1, @3, exprAssignment($2.number)); }
    ;

AssignOp:
      T_ASSIGNMENT                      { $$.number = 40; }
    | T_ASSPLUS                         { $$.number = 41; }
    | T_ASSMINUS                        { $$.number = 42; }
    | T_ASSDIV                          { $$.number = 43; }
    | T_ASSMOD                          { $$.number = 44; }
    | T_ASSMULT                         { $$.number = 45; }
    | T_ASSAND                          { $$.number = 46; }
    | T_ASSOR                           { $$.number = 47; }
    | T_ASSXOR                          { $$.number = 48; }
    | T_ASSLSHIFT                       { $$.number = 49; }
    | T_ASSRSHIFT                       { $$.number = 50; }
    ;

UnaryOp:
      T_MINUS                           { $$.number = 1; }
    | T_PLUS                            { $$.number = 0; }
    | T_EXCLAM                          { $$.number = 30; }
    ;

ArgList:
      %empty                            { $$.number = 0; }
    | Expression                        { $$.number = 1; }
    | ArgList ',' Expression            { $$.number = $1.number + 1; }
    ;

/* The old syntax. */

OldXTA:
      OldDeclaration Instantiations System
    ;

OldDeclaration:
      %empty
    | OldDeclaration OldVarDecl
    | OldDeclaration OldProcDecl
    ;

OldVarDecl:
      VariableDecl
    | T_OLDCONST                        { CALL(@1, @1, typeInt(1)); }
      OldConstDeclIdList ';'            { CALL(@1, @3, typePop()); }
    | T_OLDCONST error ';'
    ;

OldConstDeclIdList:
      OldConstDeclId
    | OldConstDeclIdList ',' OldConstDeclId
    ;

OldConstDeclId:
      NonTypeId                         { CALL(@1, @1, typeDuplicate()); }
      ArrayDecl Initializer             { CALL(@1, @4, declVar($1.name, true)); }
    ;

OldProcDecl:
      OldProcessHead OldProcBody '}'
          { VELK::endConstruct($1.number); CALL(@2, @3, procEnd()); }
    ;

OldProcessHead:
      T_PROCESS Id OldProcParams '{'
          { CALL(@1, @4, procBegin($2.name));
            $$.number = VELK::beginConstruct(Construct::PROCESS); }
    | T_PROCESS Id OldProcParams error '{'
          { CALL(@1, @5, procBegin($2.name));
            $$.number = VELK::beginConstruct(Construct::PROCESS); }
    | T_PROCESS Id error '{'
          { CALL(@1, @4, procBegin($2.name));
            $$.number = VELK::beginConstruct(Construct::PROCESS); }
    | T_PROCESS error '{'
          { CALL(@1, @3, procBegin("_"));
            $$.number = VELK::beginConstruct(Construct::PROCESS); }
    | T_PROCESS Id '{'
          { CALL(@1, @3, procBegin($2.name));
            $$.number = VELK::beginConstruct(Construct::PROCESS); }
    ;

OldProcParams:
      '(' ')'
    | '(' OldProcParamList ')'
    | '(' error ')'
    ;

OldProcParamList:
      OldProcParam                      { CALL(@1, @1, typePop()); }
    | OldProcConstParam
    | OldProcParamList ';' OldProcParam { CALL(@1, @3, typePop()); }
    | OldProcParamList ';' OldProcConstParam
    ;

OldProcParam:
      Type                              { CALL(@1, @1, typeDuplicate()); }
      NonTypeId ArrayDecl               { CALL(@1, @4, declParameter($3.name, true)); }
    | OldProcParam                      { CALL(@1, @1, typeDuplicate()); }
      ',' NonTypeId ArrayDecl           { CALL(@1, @5, declParameter($4.name, true)); }
    ;

OldProcConstParam:
      T_OLDCONST                        { CALL(@1, @1, typeInt(1)); }
      NonTypeId ArrayDecl               { CALL(@3, @4, declParameter($3.name, false)); }
    | OldProcConstParam ','             { CALL(@1, @1, typeInt(1)); }
      NonTypeId ArrayDecl               { CALL(@4, @5, declParameter($4.name, false)); }
    ;

OldProcBody:
      OldVarDeclList OldStates LocFlags Init OldTransitions
    ;

OldVarDeclList:
      %empty
    | OldVarDeclList OldVarDecl
    ;

OldStates:
      T_STATE OldStateDeclList ';'
    | error ';'
    ;

OldStateDeclList:
      OldStateDecl
    | OldStateDeclList ',' OldStateDecl
    ;

OldStateDecl:
      NonTypeId                         { CALL(@1, @1, procState($1.name, false)); }
    | NonTypeId '{' OldInvariant '}'    { CALL(@1, @4, procState($1.name, true)); }
    ;

OldInvariant:
      Expression
    | Expression error ','
    | OldInvariant ',' Expression       { CALL(@1, @3, exprBinary(10)); }
    ;

OldTransitions:
      %empty
    | T_TRANS OldTransitionList ';'
    | T_TRANS error ';'
    ;

OldTransitionList:
      OldTransition
    | OldTransitionList ',' OldTransitionOpt
    ;

OldTransition:
      OldEdgeHead OldGuard Sync Assign '}'
          { const VELK::OpenConstruct edge = VELK::endConstruct($1.number);
            VELK::setPreviousSource(edge.first.name);
            CALL(@1, @5, procEdgeEnd(edge.first.name, edge.second.name)); }
    ;

OldTransitionOpt:
      OldShorthandEdgeHead OldGuard Sync Assign '}'
          { const VELK::OpenConstruct edge = VELK::endConstruct($1.number);
            CALL(@1, @5, procEdgeEnd(edge.first.name, edge.second.name)); }
    | OldTransition
    ;

OldEdgeHead:
      NonTypeId T_ARROW NonTypeId '{'
          { CALL(@1, @3, procEdgeBegin($1.name, $3.name, true));
            $$.number = VELK::beginConstruct(Construct::EDGE, $1.name, $3.name); }
    ;

OldShorthandEdgeHead:
      T_ARROW NonTypeId '{'
          { CALL(@1, @2, procEdgeBegin(VELK::previousSource(), $2.name, true));
            $$.number =
                VELK::beginConstruct(Construct::EDGE, VELK::previousSource(), $2.name); }
    ;

OldGuard:
      %empty
    | T_GUARD OldGuardList ';'          { CALL(@2, @2, procGuard()); }
    | T_GUARD OldGuardList error ';'    { CALL(@2, @3, procGuard()); }
    ;

OldGuardList:
      Expression
    | OldGuardList ',' Expression       { CALL(@1, @3, exprBinary(10)); }
    ;

/* Queries. */

PropertyList:
      PropertyList2 Property
    ;

PropertyList2:
      %empty
    | PropertyList2 Property '\n'
    ;

SimpleId:
      NonTypeId                         { CALL(@1, @1, declParamId($1.name)); }
    ;

SimpleIdList:
      SimpleId                          { $$.number = 1; }
    | SimpleIdList ',' SimpleId         { $$.number = $1.number + 1; }
    ;

PropertyExpr:
      Expression                        { CALL(@1, @1, property()); }
    | T_CONTROL ':' Expression          { CALL(@1, @3, exprUnary(80)); CALL(@1, @3, property()); }
    | T_CONTROL_T T_MULT '(' Expression ',' Expression ')' ':' Expression
          { CALL(@1, @9, exprTernary(82, false)); CALL(@1, @9, property()); }
    | T_EF T_CONTROL ':' Expression     { CALL(@1, @4, exprUnary(81)); CALL(@1, @4, property()); }
    ;

Property:
      %empty
    | PropertyExpr OptStateQuery
    | T_INF SimpleIdList ':' PropertyExpr
                                        { CALL(@1, @4, paramProperty($2.number, 84)); }
    | T_SUP SimpleIdList ':' PropertyExpr
                                        { CALL(@1, @4, paramProperty($2.number, 83)); }
    ;

OptStateQuery:
      %empty
    | StateQueryHead BlockLocalDeclList T_TRANS StatementList T_RESULTSET ExprList ';'
          { VELK::endConstruct($1.number); CALL(@1, @1, ssQueryEnd()); }
    ;

StateQueryHead:
      T_INIT
          { CALL(@1, @1, ssQueryBegin());
            $$.number = VELK::beginConstruct(Construct::STATE_QUERY); }
    ;

%%

// Reports a syntax error with the printed names of the unexpected token and of at most four
// expected ones (none when more could follow).
static int yyreport_syntax_error(const yypcontext_t* context)
{
    enum { MAX_EXPECTED = 4 };
    const yysymbol_kind_t unexpected = yypcontext_token(context);
    std::vector<const char*> expected;
    if (unexpected != YYSYMBOL_YYEMPTY) {
        yysymbol_kind_t tokens[MAX_EXPECTED];
        const int count = yypcontext_expected_tokens(context, tokens, MAX_EXPECTED);
        for (int i = 0; i < count; ++i) {
            expected.push_back(VELK::printedTokenName(yysymbol_name(tokens[i])));
        }
    }
    const char* name = unexpected == YYSYMBOL_YYEMPTY
        ? nullptr : VELK::printedTokenName(yysymbol_name(unexpected));
    VELK::reportSyntaxError(*yypcontext_location(context), name, expected);
    return 0;
}

// Called by the parser only when its stack is full.
static void velk_error(const char* message)
{
    VELK::reportParserFailure(velk_lloc, message);
}
