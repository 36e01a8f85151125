// The one place where the program binds each filter class to its registry
// rows: a filter command stays disabled until its class is bound here.
#pragma once

// Binds every built filter class with FilterRegistryBind. Called once by main().
void InstallFilterBindings();
