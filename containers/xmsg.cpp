// The exception's out-of-line members: its type information and virtual
// table live in the library, so that callers in other modules catch it.
#include "containers/xmsg.h"

namespace QoMathLA {

xmsg::~xmsg() = default;

const char* xmsg::what() const noexcept { return message.c_str(); }

} // namespace QoMathLA
