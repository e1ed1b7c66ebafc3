// Configuration blocks: the unit's own values for the editor's settings.
#pragma once

struct Compiler;

// config_block: config { constant | directive | Name '=' value } endconfig
void compile_config_block(Compiler& c);
