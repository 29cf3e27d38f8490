#include <cstdio>
int main(){std::puts("orvane_fit: not built yet");return 0;}
