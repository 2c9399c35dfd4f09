/*
 * Hands the command line to CVelkApp::run and returns its result.
 */
#include "app/CVelkApp.h"

int main(int argc, char **argv)
{
    return CVelkApp::run(argc, argv);
}
