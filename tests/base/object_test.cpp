/*
 * Tests base::Object reference counting and the message rules of the exception classes. An object
 * starts with no references, and takeReference and dropReference move the count. Only the drop
 * from one to zero destroys the object and reports true, and the free functions accept null.
 * Exceptions format their message printf style and keep at most 255 characters. SuccessorException
 * stores its message verbatim and keeps its own copies of both extra texts.
 */
#include "base/exceptions.h"
#include "base/object.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {
// Counts its destructions through a counter owned by the test.
class Tracked : public base::Object
{
public:
    // The counter is held by reference, so it must outlive the object.
    explicit Tracked(int& destroyed) : destroyed(destroyed) {}
    ~Tracked() override { ++destroyed; }

private:
    int& destroyed;
};

TEST(Object, LastDroppedReferenceDestroysExactlyOnce)
{
    int destroyed = 0;
    auto* object = new Tracked(destroyed);
    EXPECT_EQ(object->getReferenceCount(), 0);
    object->takeReference();
    object->takeReference();

    // After two references are taken, the first drop leaves one and reports false.
    EXPECT_FALSE(object->dropReference());
    EXPECT_EQ(object->getReferenceCount(), 1);
    EXPECT_EQ(destroyed, 0);

    // The drop that reaches zero returns true and runs the destructor. The object is not touched
    // afterwards.
    EXPECT_TRUE(object->dropReference());
    EXPECT_EQ(destroyed, 1);
}

TEST(Object, DropWithoutAReferenceTakenDestroysNothing)
{
    int destroyed = 0;
    auto* object = new Tracked(destroyed);
    // Dropping from zero goes to -1 without destroying, and a second drop through the free
    // function goes to -2. A count below zero destroys nothing.
    ASSERT_FALSE(object->dropReference());
    ASSERT_EQ(destroyed, 0);
    EXPECT_FALSE(base::dropReference(object));
    EXPECT_EQ(destroyed, 0);
    EXPECT_EQ(object->getReferenceCount(), -2);
    // With the count negative, the object is still alive and has to be destroyed explicitly.
    base::destroy(object);
    EXPECT_EQ(destroyed, 1);
}

TEST(Object, NullSafeDropAndDestroy)
{
    base::destroy(nullptr);
    EXPECT_FALSE(base::dropReference(nullptr));

    int destroyed = 0;
    // Destroying through a base pointer reaches the derived destructor.
    base::Object* object = new Tracked(destroyed);
    base::destroy(object);
    EXPECT_EQ(destroyed, 1);
}

TEST(Object, CopiesDoNotShareHolders)
{
    base::Object original;
    original.takeReference();
    base::Object copy(original);
    // A copy starts with no references of its own. Assignment likewise keeps the target's count
    // (1) rather than taking the source's 2.
    EXPECT_EQ(copy.getReferenceCount(), 0);
    copy.takeReference();
    copy.takeReference();
    original = copy;
    EXPECT_EQ(original.getReferenceCount(), 1);
}

TEST(QuorvaException, MessageIsCutAt255Characters)
{
    const std::string exact(255, 'x');
    EXPECT_EQ(std::string(RuntimeException("%s", exact.c_str()).what()), exact);

    const std::string longer(256, 'y');
    // At 256 characters, the last one is dropped.
    EXPECT_EQ(std::string(SystemException("%s", longer.c_str()).what()), std::string(255, 'y'));

    const std::string huge(1000, 'z');
    // Of 1000 characters only the first 255 are kept, so the format's trailing '!' is cut as well.
    EXPECT_EQ(std::string(InvalidOptionsException("%s!", huge.c_str()).what()), std::string(255, 'z'));
    EXPECT_EQ(std::string(SuccessorException("a", "b", huge.c_str()).what()), std::string(255, 'z'));
}

TEST(QuorvaException, FormatsArgumentsPrintfStyle)
{
    RuntimeException e("rate %d of %s", 2, "x");
    EXPECT_STREQ(e.what(), "rate 2 of x");
}

TEST(QuorvaException, WhatIsTheSameThroughTheStdBase)
{
    try {
        // what() is virtual, so the std::exception view returns the formatted text.
        throw SystemException("option %s", "order");
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "option order");
    }
}

TEST(SuccessorException, MessageIsTakenAsPlainText)
{
    // Conversion specifications in the message must be neither interpreted nor crash.
    SuccessorException e("state", "chan", "100% sure: %s %n %d");
    EXPECT_STREQ(e.what(), "100% sure: %s %n %d");
}

TEST(SuccessorException, OwnsCopiesOfItsTexts)
{
    // The texts are deleted before the handler runs, so the exception must own copies of them, and
    // its copy constructor must copy them too.
    auto* first = new char[16];
    auto* second = new char[16];
    std::strcpy(first, "s0 = (1, 2)");
    std::strcpy(second, "c");
    try {
        try {
            throw SuccessorException(first, second, "Combinatorial explosion caused overflow!");
        } catch (...) {
            delete[] first;
            delete[] second;
            throw;
        }
    } catch (const RuntimeException& caught) {
        // It is caught through RuntimeException, so SuccessorException derives from it.
        auto& e = dynamic_cast<const SuccessorException&>(caught);
        EXPECT_STREQ(e.getFirst(), "s0 = (1, 2)");
        EXPECT_STREQ(e.getSecond(), "c");
        SuccessorException copy(e);
        EXPECT_STREQ(copy.getFirst(), "s0 = (1, 2)");
        EXPECT_STREQ(copy.what(), "Combinatorial explosion caused overflow!");
    }
}

TEST(SuccessorException, NullTextsReadAsEmpty)
{
    // Null for every text yields empty strings rather than a crash.
    SuccessorException e(nullptr, nullptr, nullptr);
    EXPECT_STREQ(e.getFirst(), "");
    EXPECT_STREQ(e.getSecond(), "");
    EXPECT_STREQ(e.what(), "");
}
}
