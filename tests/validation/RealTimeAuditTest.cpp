/*
 * Runs small, deliberate faults past two detectors and fails whenever a detector stays silent. The
 * first table executes one lambda between the construction of a RealTimeAudit and its finish(),
 * then reads one counter of the result. Two plain tests check the other direction: arithmetic, a
 * permitted lock and another thread's allocations must not be counted. The second table puts a
 * subclass with a faulty processBlock into an otherwise real program description, takes it through
 * HostSession in the order construct, prepare, run, and matches the session's failure text against
 * a pattern.
 */
#include "fx/TovraKoltFXAudioProcessor.h"
#include "synth/TovraKoltAudioProcessor.h"
#include "tests/helpers/RealTimeAudit.h"
#include "tests/validation/HostSimulation.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <mutex>
#include <thread>
#include <vector>

// The audit and the host session must see the faults they exist for: each row below does one thing
// an audio thread must not do, or one thing a processor must not do to its output.
namespace tovrakolt::test
{
namespace
{
// One row of the first table. The action is a plain function pointer, so its lambda cannot capture
// anything and keeps what it needs in globals or function statics. The member pointer lets a
// single test body read a different counter for each row.
struct AuditCase
{
    const char* name;
    void (*action)();
    int RealTimeViolations::*category; // must be counted at least once
    bool needsInterposer;              // locks and files are not watched under a sanitizer
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name instead of the raw
// bytes of the struct.
void PrintTo (const AuditCase& c, std::ostream* out) { *out << c.name; }

// Kept in volatile places so that the compiler cannot drop an allocation paired with its release.
std::vector<float> sink;
// The volatile stands after the asterisk, so it is the pointer that is volatile and not what it
// points to. Each store must therefore happen, while delete and free still receive an ordinary
// pointer.
void* volatile keptMemory = nullptr;
int* volatile keptInt = nullptr;
float* volatile keptFloats = nullptr;

// Some rows share an action and differ in the counter, such as new and delete, so a failure tells
// which half of the pair went unseen. The vector row asks for 1000 elements more than the present
// capacity, so it has to allocate again even when the tests are repeated in one process.
const AuditCase auditCases[] = {
    { "operator new", [] { keptInt = new int (3); delete keptInt; }, &RealTimeViolations::allocations, false },
    { "operator delete", [] { keptInt = new int (3); delete keptInt; }, &RealTimeViolations::deallocations, false },
    { "array new", [] { keptFloats = new float[64]; delete[] keptFloats; }, &RealTimeViolations::allocations, false },
    { "aligned new",
      []
      {
          // The explicit alignment selects the overloads of operator new and delete that take an
          // align_val_t, which are separate functions from the plain ones. The release must name
          // the same alignment as the allocation.
          keptMemory = ::operator new (256, std::align_val_t { 64 });
          ::operator delete (keptMemory, std::align_val_t { 64 });
      },
      &RealTimeViolations::allocations, false },
    { "malloc", [] { keptMemory = std::malloc (32); std::free (keptMemory); }, &RealTimeViolations::allocations, false },
    { "free", [] { keptMemory = std::malloc (32); std::free (keptMemory); }, &RealTimeViolations::deallocations, false },
    { "calloc", [] { keptMemory = std::calloc (8, 4); std::free (keptMemory); }, &RealTimeViolations::allocations, false },
    { "realloc", [] { keptMemory = std::realloc (nullptr, 16); std::free (keptMemory); }, &RealTimeViolations::allocations, false },
    { "vector growth", [] { sink.reserve (sink.capacity() + 1000); }, &RealTimeViolations::allocations, false },
    { "juce::String", [] { juce::String text ("a longer text than fits inline"); text << 42; },
      &RealTimeViolations::allocations, false },
    { "std::mutex",
      []
      {
          // No other thread takes this mutex, so the row demands that an uncontended lock is
          // counted too.
          static std::mutex mutex;
          const std::lock_guard<std::mutex> lock (mutex);
      },
      &RealTimeViolations::locks, true },
    { "juce::CriticalSection",
      []
      {
          // The section is constructed on the first pass, inside the audited span. That does not
          // disturb the row, which asks for at least one lock and not for an exact number.
          static juce::CriticalSection section;
          const juce::ScopedLock lock (section);
      },
      &RealTimeViolations::locks, true },
    { "pthread read-write lock",
      []
      {
          // The static initializer makes an init call unnecessary. The read side is taken here, so
          // shared locking must be noticed as well as exclusive locking.
          static pthread_rwlock_t lock = PTHREAD_RWLOCK_INITIALIZER;
          pthread_rwlock_rdlock (&lock);
          pthread_rwlock_unlock (&lock);
      },
      &RealTimeViolations::locks, true },
    { "fopen and fwrite",
      []
      {
          if (FILE* file = std::fopen ("/dev/null", "w"))
          {
              std::fwrite ("x", 1, 1, file);
              std::fclose (file);
          }
      },
      &RealTimeViolations::fileOperations, true },
    { "juce::FileOutputStream",
      []
      {
          const auto file = juce::File::createTempFile ("audit");
          {
              // The inner scope destroys the stream, which flushes and closes it, before the file
              // is deleted.
              juce::FileOutputStream stream (file);
              stream.writeText ("x", false, false, nullptr);
          }
          file.deleteFile();
      },
      &RealTimeViolations::fileOperations, true },
    { "reading a file", [] { juce::File ("/proc/self/stat").loadFileAsString(); },
      &RealTimeViolations::fileOperations, true },
};

class RealTimeAuditTest : public testing::TestWithParam<AuditCase>
{
};
} // namespace

TEST_P (RealTimeAuditTest, countsTheForbiddenCall)
{
    const auto& c = GetParam();
    if (c.needsInterposer && ! auditSeesLocksAndFiles())
        GTEST_SKIP() << "a sanitizer owns the locks and files in this build";

    RealTimeAudit audit;
    // Whatever runs between the constructor above and finish() is counted. The parameter lookup
    // and the skip decision therefore come before the audit, and the formatting of a failure
    // message comes after it.
    c.action();
    const auto seen = audit.finish();
    EXPECT_GT (seen.*c.category, 0) << seen;
}

INSTANTIATE_TEST_SUITE_P (ForbiddenCalls, RealTimeAuditTest, testing::ValuesIn (auditCases),
                          [] (const testing::TestParamInfo<AuditCase>& instance)
                          {
                              // GoogleTest accepts letters, digits and underscores in a test name,
                              // so the rest is dropped: "std::mutex" becomes "stdmutex". Two rows
                              // must still differ after this stripping.
                              auto name = juce::String (instance.param.name).retainCharacters (
                                  "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789");
                              return name.toStdString();
                          });

TEST (RealTimeAudit, ignoresArithmeticAndPermittedLocks)
{
    juce::CriticalSection permittedSection;
    // The exemption is given as an address and a size, which cover the bytes of the section
    // itself. It is set up before the audit starts and outlives it.
    const PermittedLocks permitted (&permittedSection, sizeof (permittedSection));

    RealTimeAudit audit;
    float sum = 0.0f;
    for (int i = 0; i < 1000; ++i)
        sum += std::sin (static_cast<float> (i));
    {
        const juce::ScopedLock lock (permittedSection);
    }
    const auto seen = audit.finish();
    EXPECT_EQ (seen.total(), 0) << seen;
    // Using the sum gives the loop above a result that is needed. A thousand sines, each within -1
    // to 1, cannot leave the finite range.
    EXPECT_TRUE (std::isfinite (sum));
}

TEST (RealTimeAudit, countsOnlyTheAuditedThread)
{
    // Handshake between the threads: 0 while the audit is not yet running, 1 when the other thread
    // may allocate, 2 when it has finished.
    std::atomic<int> step { 0 };
    std::thread other ([&step]
                       {
                           while (step.load() != 1)
                               std::this_thread::yield();
                           for (int i = 0; i < 100; ++i)
                           {
                               keptInt = new int (i);
                               delete keptInt;
                           }
                           step.store (2);
                       });

    // Starts after the thread has been created, because launching a std::thread may itself
    // allocate on the launching thread. For the same reason join() waits until the audit has
    // finished.
    RealTimeAudit audit;
    step.store (1);
    // Spinning on the atomic keeps this thread free of allocations while it waits, so a non-zero
    // count could only come from the other thread.
    while (step.load() != 2)
        std::this_thread::yield();
    const auto seen = audit.finish();
    other.join();

    EXPECT_EQ (seen.allocations + seen.deallocations, 0) << seen;
}

namespace
{
// Processors with one careless line each, run through the same host session as the real ones.
class EffectThatCopiesItsMidi : public TovraKoltFXAudioProcessor
{
public:
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override
    {
        // Taken before the base class runs, while the host's events are still in the buffer.
        const juce::MidiBuffer copy (midi); // allocates when the block has events
        TovraKoltFXAudioProcessor::processBlock (buffer, midi);
    }
};

class EffectThatLogs : public TovraKoltFXAudioProcessor
{
public:
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override
    {
        TovraKoltFXAudioProcessor::processBlock (buffer, midi);
        // Nothing is written under this lock; taking it on the audio thread is the whole fault.
        static std::mutex logLock;
        const std::lock_guard<std::mutex> lock (logLock);
    }
};

class EffectThatOvershoots : public TovraKoltFXAudioProcessor
{
public:
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override
    {
        TovraKoltFXAudioProcessor::processBlock (buffer, midi);
        // A factor of 1000 is 60 dB: a peak of 0.01 becomes 10. Silence would stay silence, so
        // this fault shows only when the session feeds in a signal.
        buffer.applyGain (1000.0f);
    }
};

class EffectThatDividesByZero : public TovraKoltFXAudioProcessor
{
public:
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override
    {
        TovraKoltFXAudioProcessor::processBlock (buffer, midi);
        // The NaN goes into the last sample of the second channel, so a scan that stops early or
        // looks at one channel misses it. An empty block has no last sample and is left alone.
        if (buffer.getNumSamples() > 0)
            buffer.setSample (1, buffer.getNumSamples() - 1, std::numeric_limits<float>::quiet_NaN());
    }
};

class EffectThatLeavesDenormals : public TovraKoltFXAudioProcessor
{
public:
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override
    {
        TovraKoltFXAudioProcessor::processBlock (buffer, midi);
        // The smallest subnormal float sits at the very first sample, the opposite end of the
        // block from the NaN case.
        if (buffer.getNumSamples() > 0)
            buffer.setSample (0, 0, std::numeric_limits<float>::denorm_min());
    }
};

// An instrument that leaves a trace of whatever the host's buffer held.
class SynthThatMixesTheBuffer : public TovraKoltAudioProcessor
{
public:
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override
    {
        // Must be read before the base class renders over the buffer. A leftover of 0.5 adds 0.005
        // to the first output sample, so the output depends on what the buffer held.
        const float leftover = buffer.getNumSamples() > 0 ? buffer.getSample (0, 0) : 0.0f;
        TovraKoltAudioProcessor::processBlock (buffer, midi);
        if (buffer.getNumSamples() > 0)
            buffer.addSample (0, 0, leftover * 0.01f);
    }
};

// Each instantiation is an ordinary function without state, which is what the create member of a
// program description can be set to.
template <typename Processor>
std::unique_ptr<juce::AudioProcessor> create()
{
    return std::make_unique<Processor>();
}

struct CarelessCase
{
    const char* name;
    ProgramUnderTest program;
    const char* expectedFault;
};

void PrintTo (const CarelessCase& c, std::ostream* out) { *out << c.name; }

// Replaces nothing but the factory in a copy of the real effect's description, so the careless
// processor is judged by the same settings as the real one.
ProgramUnderTest carelessEffect (std::unique_ptr<juce::AudioProcessor> (*createProcessor)())
{
    auto program = effectProgram();
    program.create = createProcessor;
    return program;
}

std::vector<CarelessCase> carelessCases()
{
    auto synth = synthProgram();
    synth.create = create<SynthThatMixesTheBuffer>;
    // The counting patterns begin with [1-9], so a report of "made 0 allocations" does not match.
    return {
        { "AllocatingBlock", carelessEffect (create<EffectThatCopiesItsMidi>), "made [1-9][0-9]* allocations" },
        { "LockingBlock", carelessEffect (create<EffectThatLogs>), "[1-9][0-9]* locks" },
        { "TooLoud", carelessEffect (create<EffectThatOvershoots>), "beyond the bound" },
        { "NaN", carelessEffect (create<EffectThatDividesByZero>), "is not finite" },
        { "Subnormal", carelessEffect (create<EffectThatLeavesDenormals>), "is subnormal" },
        { "InstrumentKeepsBufferContent", synth, "after noise in the buffer but" },
    };
}

class CarelessProcessorTest : public testing::TestWithParam<CarelessCase>
{
protected:
    // Lives in the fixture so that JUCE is initialised before the test body creates a processor
    // and is shut down after the session has destroyed it.
    juce::ScopedJuceInitialiser_GUI juce;
};
} // namespace

TEST_P (CarelessProcessorTest, hostSessionReportsTheFault)
{
    const auto& c = GetParam();
    // The locking row is recognised by the word in its pattern, so rewording that pattern also
    // affects this skip.
    if (juce::String (c.expectedFault).contains ("locks") && ! auditSeesLocksAndFiles())
        GTEST_SKIP() << "a sanitizer owns the locks in this build";

    HostSession session (c.program, 48000.0, 512);
    session.prepare (false);
    session.run ("careless", 0.05, BlockSizes::prepared);

    // The pattern may match anywhere in the message, and an empty failure text matches none of
    // them, so an unnoticed fault fails the test.
    EXPECT_THAT (session.failure, testing::ContainsRegex (c.expectedFault));
}

INSTANTIATE_TEST_SUITE_P (CarelessProcessors, CarelessProcessorTest, testing::ValuesIn (carelessCases()),
                          [] (const testing::TestParamInfo<CarelessCase>& instance) { return std::string (instance.param.name); });
} // namespace tovrakolt::test
