/* A library that stands in for a staged deliverable in the tests of scripts/check-install. */
int install_replacement(void);

int install_replacement(void)
{
    return 0;
}
