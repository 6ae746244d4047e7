#include "app/marulaapplication.h"

int main(int argc, char *argv[])
{
    return marulaMain(argc, argv);
}
