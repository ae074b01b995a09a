// How the flow step shows in the admin app; the work is done in api.js.
export default {
    id: 'brindo-account',
    name: 'Brindo account request',
    icon: 'badge',
    description:
        'Staff list, staff invite, push-device registration and job data of the Brindo app.',
    overview: ({ action }) => [{ label: 'Action', text: action }],
    options: [
        {
            field: 'action',
            name: 'Action',
            type: 'string',
            meta: {
                width: 'full',
                interface: 'select-dropdown',
                options: {
                    choices: [
                        { text: 'Staff list', value: 'staff-list' },
                        { text: 'Staff invite', value: 'staff-invite' },
                        { text: 'Device register', value: 'device-register' },
                        { text: 'Device unregister', value: 'device-unregister' },
                        { text: 'Job data', value: 'jobs' },
                    ],
                },
            },
        },
    ],
};
