// velk-read-compound: reads one compound file handed over as descriptor 3, for CompoundFile.
#include "core/mail/compound/compound_reader.hpp"

int main(int argc, char** argv) { return velk::core::mail::run_compound_reader(argc, argv); }
