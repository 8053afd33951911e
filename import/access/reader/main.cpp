// velk-read-access: reads one Access database handed over as descriptor 3, for AccessFile.
#include "import/access/access_reader.hpp"

int main(int argc, char** argv) { return velk::import::run_access_reader(argc, argv); }
