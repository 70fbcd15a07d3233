// Usage: zv_lock_contender contend <user> <host> <binder> <rounds> <marker>
//        zv_lock_contender hold <user> <host> <binder>
// "contend" takes the binder's lock <rounds> times; while it holds the lock it creates <marker> exclusively,
// so two holders at once show as a failed creation (exit 3). "hold" takes the lock, says "locked" and
// waits to be killed. ZOLVAN_ROOT comes from the parent.
#include "database/ZVNLock.h"

#include <QCoreApplication>
#include <QFile>
#include <QThread>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 5)
        return 2;
    ZVNLock::setProcessIdentity({args[2], args[3], QString::number(QCoreApplication::applicationPid())});
    const QString binder = args[4];
    if (args[1] == QLatin1String("hold")) {
        if (!ZVNLock::locks()->lockDocument(binder))
            return 4;
        std::printf("locked\n");
        std::fflush(stdout);
        for (;;)
            QThread::sleep(1);
    }
    if (args[1] != QLatin1String("contend") || args.size() < 7)
        return 2;
    const int rounds = args[5].toInt();
    const QByteArray marker = QFile::encodeName(args[6]);
    int taken = 0;
    for (int attempt = 0; taken < rounds && attempt < rounds * 2000; ++attempt) {
        auto locks = ZVNLock::locks();
        if (!locks->lockDocument(binder)) {
            QThread::usleep(3000);
            continue;
        }
        const int fd = ::open(marker.constData(), O_CREAT | O_EXCL | O_WRONLY, 0644);
        if (fd < 0) {
            std::fprintf(stderr, "two holders at once in round %d\n", taken);
            return 3;
        }
        ::close(fd);
        QThread::usleep(300);
        ::unlink(marker.constData());
        if (!locks->unlockDocument(binder))
            return 5;
        ++taken;
        QThread::usleep(200);
    }
    std::printf("%d\n", taken);
    return taken == rounds ? 0 : 6;
}
