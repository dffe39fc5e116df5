// Tavrin: Spartan 3000 data files into DiSP data files.
#include "converters/ui/ConverterProgram.h"

int main(int argc, char** argv) { return ae::conv::RunConverterProgram(argc, argv, false); }
