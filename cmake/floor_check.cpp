// The program of the build's floor checks: each links every object of one
// folder's library with the floors below it, and has nothing else to do.
int main() { return 0; }
