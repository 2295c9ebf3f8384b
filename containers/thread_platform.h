#pragma once
// What the storage lock needs from the operating system.

namespace QoMathLA {
namespace platform {

// Nonzero 32-bit identifier of the calling thread.
unsigned currentThreadId();

// Gives the processor to another ready thread.
void yieldProcessor();

} // namespace platform
} // namespace QoMathLA
