#include "shell/Start.h"

int main(int argc, char** argv) {
    return qv::start::quarvelMain(argc, argv);
}
