/*
 * Storage for PluginTest's shared context and library, null until SetUpTestSuite runs.
 */
#include "plugin/PluginTestSupport.h"

namespace kyxtest {
kyxhost::GlContext* PluginTest::context_ = nullptr;
kyxhost::PluginLibrary* PluginTest::library_ = nullptr;
}  // namespace kyxtest
