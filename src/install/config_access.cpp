#include "install/config_access.h"

#include "compiler.h"

// Placeholder bodies until the configuration compiler lands: each reports that the construct is not supported yet.

void compile_config_block(Compiler& c) { report_internal(c, "'config' is not supported yet"); }

int compile_config_access(Compiler& c, int) {
    report_internal(c, "editor settings are not supported yet");
    return 0;
}

int compile_system_config_access(Compiler& c, int) {
    report_internal(c, "editor settings are not supported yet");
    return 0;
}

std::int32_t config_index_of(Compiler& c, bool) {
    report_internal(c, "'cfgint' and 'cfgstr' are not supported yet");
    return 0;
}
