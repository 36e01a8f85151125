// The shared pointer: one object destroyed exactly once by its last holder,
// empty pointers, and a share count that cannot wrap.
#include "foundation/Utilities/Tools/SmartPointer.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

using Corvane::Utilities::Exceptions::NullPointerException;
using Corvane::Utilities::Tools::SmartPointer;

namespace {

// Counts its destruction in an int that outlives it, so a test can tell none, one and repeated
// destructions apart after the object is gone.
struct Counted {
    explicit Counted(int* destroyed) : destroyed(destroyed) {}
    ~Counted() { ++*destroyed; }
    int* destroyed;
    int value = 7;
};

}  // namespace

TEST(SmartPointer, LastOfThreeHoldersDestroysOnce)
{
    int destroyed = 0;
    {
        SmartPointer<Counted> a(new Counted(&destroyed));
        SmartPointer<Counted> b(a);
        SmartPointer<Counted> c;
        c = b;
        EXPECT_EQ(&*a, &*c);
        // Two of three holders let go; the object must live on through c until the block ends.
        a.Release();
        b.Release();
        EXPECT_EQ(destroyed, 0);
        EXPECT_EQ(c->value, 7);
    }
    EXPECT_EQ(destroyed, 1);
}

TEST(SmartPointer, AssignmentReleasesTheOldObjectAndSurvivesSelfAssignment)
{
    int first = 0, second = 0;
    SmartPointer<Counted> p(new Counted(&first));
    SmartPointer<Counted>& alias = p;
    // If assignment let go of the old object before taking its share, the only holder would
    // destroy the object here and p would point at freed memory.
    p = alias;
    EXPECT_EQ(first, 0);
    EXPECT_EQ(p->value, 7);
    // The temporary is gone after this statement, which leaves p as the only holder of the second
    // object, while the first has lost its last one.
    p = SmartPointer<Counted>(new Counted(&second));
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 0);
    p = SmartPointer<Counted>();
    EXPECT_EQ(second, 1);
}

TEST(SmartPointer, EmptyReleasesNothingAndRefusesAccess)
{
    SmartPointer<Counted> empty(nullptr);
    empty.Release();
    empty.Release();
    EXPECT_THROW((void)empty->value, NullPointerException);
    try {
        (void)*empty;
        FAIL() << "access through an empty pointer";
    } catch (const NullPointerException& e) {
        EXPECT_NE(std::string(e.what()).find("accessed null pointer ("), std::string::npos);
        EXPECT_NE(std::string(e.what()).find("Counted)"), std::string::npos) << e.what();
        std::ostringstream trace;
        e.WriteTrace(trace);
        // The first entry names the operator that refused, not the code that called it.
        EXPECT_EQ(trace.str().rfind("SmartPointer::operator*(): ", 0), 0u) << trace.str();
    }
}

TEST(SmartPointer, MoreThanSixteenBitsOfHoldersKeepTheObjectAlive)
{
    // 65537 holders would wrap a 16-bit count back to 1, so the first release
    // would destroy an object that 65536 others still use.
    int destroyed = 0;
    SmartPointer<Counted> first(new Counted(&destroyed));
    std::vector<SmartPointer<Counted>> holders(65536, first);
    first.Release();
    EXPECT_EQ(destroyed, 0);
    EXPECT_EQ(holders.back()->value, 7);
    // Drops the remaining 65536 holders one after another; a count of exactly 1 afterwards also
    // rules out a second destruction on the way.
    holders.clear();
    EXPECT_EQ(destroyed, 1);
}
