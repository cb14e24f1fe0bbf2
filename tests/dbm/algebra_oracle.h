// Brute-force helpers for property tests of the federation algebra: sample valuations on a
// grid fine enough for integer constants, membership of federations as bit vectors, timed
// predecessors by discretised delays, and small federations built from bounds.
#ifndef QUORVA_TESTS_DBM_ALGEBRA_ORACLE_H
#define QUORVA_TESTS_DBM_ALGEBRA_ORACLE_H

#include <functional>
#include <string>
#include <vector>

#include "dbm/fed_internal.h"
#include "fed_oracle.h"

namespace algebraoracle {

using fedoracle::Point;

/// Sample valuations of dimension n with every clock in [0, max]: quarter steps up to two
/// clocks, half steps with three (enough to tell the zones of small integer constants apart
/// in nearly every case, and exact for delays along the diagonal).
std::vector<Point> samples(cindex_t n, int max);

/// The step of samples(n, ...).
double sampleStep(cindex_t n);

/// Membership of every sample in the federation.
std::vector<bool> members(const dbm::fed_t& f, const std::vector<Point>& points);

/// The first sample whose membership in f differs from expected, as text; empty when none.
std::string firstMismatch(const dbm::fed_t& f, const std::vector<Point>& points,
                          const std::vector<bool>& expected);

/// Membership combined sample by sample.
std::vector<bool> combine(const std::vector<bool>& a, const std::vector<bool>& b,
                          const std::function<bool(bool, bool)>& op);

/// True when every sample of a is a sample of b.
bool samplesIncluded(const std::vector<bool>& a, const std::vector<bool>& b);

/// A delay after which no membership in the federations changes for valuations of
/// non-negative clocks: one more than the largest magnitude of a finite bound.
double horizonFor(std::initializer_list<const dbm::fed_t*> feds);

/// True when p delayed by some multiple of step / 2, at most horizon, lies in good while no
/// earlier multiple (the end included) lies in bad: the timed predecessors on the samples.
bool reachesAvoiding(const dbm::fed_t& good, const dbm::fed_t& bad, const Point& p, double step,
                     double horizon);

/// True when p delayed by some multiple of step / 2, at most horizon, satisfies target.
bool reachesWhere(const std::function<bool(const Point&)>& target, const Point& p, double step,
                  double horizon);

/// A zone of dimension n from constraints {i, j, raw bound} applied to the initial zone.
dbm::dbm_t zone(cindex_t n, std::initializer_list<dbm::ClockConstraint> constraints);

/// A one-clock zone lo <= x <= hi, each end strict when asked (hi < 0: no upper bound).
dbm::dbm_t interval(int lo, bool loStrict, int hi, bool hiStrict);

using fedoracle::fedOf;

/// Runs op on a private body holding f's zones in f's order (as the reductions expect) and
/// returns the federation that body makes.
dbm::fed_t onBody(const dbm::fed_t& f, const std::function<void(dbm::FedBody*)>& op);

/// The number of bodies sharing each zone of f, in list order.
std::vector<int32_t> refCounts(const dbm::fed_t& f);

}  // namespace algebraoracle

#endif
